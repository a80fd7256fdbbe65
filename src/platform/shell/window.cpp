#include "window.hpp"

#include <algorithm>
#include <utility>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <GLFW/glfw3.h>

#include "cursors.hpp"
#include "fonts.hpp"

namespace vigilor {
namespace {

// GLFW reports failures through a callback; keep the latest text for the caller.
std::string last_glfw_error;
void record_glfw_error(int, const char* description) { last_glfw_error = description ? description : "unknown"; }

std::string glfw_failure(const char* fallback) {
    return last_glfw_error.empty() ? std::string(fallback) : last_glfw_error;
}

constexpr int settle_frames = 2;

}  // namespace

// Input callbacks that only note that something happened, so the loop draws promptly.
// Installed before ImGui's, which chain to them.
struct WindowEvents {
    static void touched(GLFWwindow* w) {
        if (auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w))) self->pending_frames_ = settle_frames;
    }
    static void cursor(GLFWwindow* w, double, double) { touched(w); }
    static void button(GLFWwindow* w, int, int, int) { touched(w); }
    static void scroll(GLFWwindow* w, double, double) { touched(w); }
    static void key(GLFWwindow* w, int, int, int, int) { touched(w); }
    static void character(GLFWwindow* w, unsigned) { touched(w); }
    static void enter(GLFWwindow* w, int) { touched(w); }
    static void focus(GLFWwindow* w, int) { touched(w); }
    static void size(GLFWwindow* w, int, int) { touched(w); }
    static void refresh(GLFWwindow* w) { touched(w); }

    // Sits in front of ImGui's key callback (which chains on to `key` above).
    static void latch_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
        auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
        auto& pressed = self->pressed_since_frame_;
        if (action == GLFW_PRESS) pressed.push_back(key);
        // A release waits when its key was pressed since the last frame, and so does every release
        // after one that waits, so a chord (Ctrl+V) lets go of its keys in order, after the frame.
        const bool just_pressed = std::find(pressed.begin(), pressed.end(), key) != pressed.end();
        if (action == GLFW_RELEASE && (just_pressed || !self->held_releases_.empty())) {
            self->held_releases_.push_back({key, scancode, mods});
            self->pending_frames_ = settle_frames;
            return;
        }
        ImGui_ImplGlfw_KeyCallback(w, key, scancode, action, mods);
    }

    static void install(GLFWwindow* w) {
        glfwSetCursorPosCallback(w, cursor);
        glfwSetMouseButtonCallback(w, button);
        glfwSetScrollCallback(w, scroll);
        glfwSetKeyCallback(w, key);
        glfwSetCharCallback(w, character);
        glfwSetCursorEnterCallback(w, enter);
        glfwSetWindowFocusCallback(w, focus);
        glfwSetWindowSizeCallback(w, size);
        glfwSetWindowRefreshCallback(w, refresh);
    }
};

Result<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
    glfwSetErrorCallback(record_glfw_error);
    if (!glfwInit()) return Err(glfw_failure("the window system could not be initialised"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    GLFWwindow* w = glfwCreateWindow(static_cast<int>(options.width), static_cast<int>(options.height),
                                     options.title.c_str(), nullptr, nullptr);
    if (!w) {
        std::string why = glfw_failure("the window could not be created");
        glfwTerminate();
        return Err(std::move(why));
    }

    std::unique_ptr<Window> self(new Window());
    self->window_ = w;
    self->clear_ = options.clear;
    glfwSetWindowUserPointer(w, self.get());
    glfwSetWindowSizeLimits(w, static_cast<int>(options.min_width), static_cast<int>(options.min_height),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    GLFWimage icon{options.icon.width, options.icon.height, const_cast<unsigned char*>(options.icon.pixels.data())};
    glfwSetWindowIcon(w, 1, &icon);
    glfwMakeContextCurrent(w);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the toolkit keeps nothing of its own between runs
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the shell picks cursors itself
    self->fonts_ = load_fonts();
    WindowEvents::install(w);
    ImGui_ImplGlfw_InitForOpenGL(w, true);
    glfwSetKeyCallback(w, WindowEvents::latch_key);
    ImGui_ImplOpenGL3_Init("#version 130");
    self->cursors_ = std::make_unique<Cursors>();
    return self;
}

Window::~Window() {
    cursors_.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
}

void Window::set_on_top(bool on_top) { glfwSetWindowAttrib(window_, GLFW_FLOATING, on_top ? GLFW_TRUE : GLFW_FALSE); }

void Window::close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void Window::hide() {
    glfwHideWindow(window_);
    glfwPollEvents();
}

void Window::run(const std::function<void()>& frame) {
    while (!glfwWindowShouldClose(window_)) {
        if (pending_frames_ > 0) {
            --pending_frames_;
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(1.0);  // input wakes the loop at once
        }
        if (glfwWindowShouldClose(window_)) break;
        draw_frame(frame);
    }
}

void Window::draw_frame(const std::function<void()>& frame) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    help_cursor_ = false;
    frame();
    ImGui::Render();
    cursors_->apply(window_, ImGui::GetMouseCursor(), help_cursor_);

    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    // The compositor expects premultiplied colour in a transparent window.
    const float alpha = clear_.a / 255.0f;
    glClearColor(clear_.r / 255.0f * alpha, clear_.g / 255.0f * alpha, clear_.b / 255.0f * alpha, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window_);
    ++frames_;
    replay_held_releases();
}

void Window::replay_held_releases() {
    pressed_since_frame_.clear();
    const auto releases = std::move(held_releases_);
    held_releases_.clear();
    for (const KeyEvent& e : releases) ImGui_ImplGlfw_KeyCallback(window_, e.key, e.scancode, GLFW_RELEASE, e.mods);
}

}  // namespace vigilor
