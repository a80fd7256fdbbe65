#include "window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <GLFW/glfw3.h>

#include "cursors.hpp"
#include "fonts.hpp"
#include "frame_wait.hpp"

namespace vigilor {
namespace {

// GLFW reports failures through a callback; keep the latest text for the caller.
std::string last_glfw_error;
void record_glfw_error(int, const char* description) { last_glfw_error = description ? description : "unknown"; }

std::string glfw_failure(const char* fallback) {
    return last_glfw_error.empty() ? std::string(fallback) : last_glfw_error;
}

constexpr int settle_frames = 2;

// The window's monitor in pixels per point, and in window units per point: the same where the
// window system counts in pixels (X11), 1 where it counts in points and makes the framebuffer
// larger than the window instead (Wayland).
struct WindowScale {
    float pixels = 1.0f;
    float ui = 1.0f;
};

WindowScale window_scale(GLFWwindow* w) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(w, &x, &y);
    const float pixels = x > 0.0f ? x : 1.0f;
    int window_w = 0, window_h = 0, buffer_w = 0, buffer_h = 0;
    glfwGetWindowSize(w, &window_w, &window_h);
    glfwGetFramebufferSize(w, &buffer_w, &buffer_h);
    const float buffer_ratio = window_w > 0 && buffer_w > 0 ? float(buffer_w) / float(window_w) : 1.0f;
    return {pixels, pixels / buffer_ratio};
}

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
    // The window system lost the window's contents (exposed, uncovered): draw them anew.
    static void refresh(GLFWwindow* w) {
        if (auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w))) self->presented_.forget();
        touched(w);
    }
    static void content_scale(GLFWwindow* w, float, float) {
        if (auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w))) self->scale_changed_ = true;
        touched(w);
    }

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
        glfwSetWindowContentScaleCallback(w, content_scale);
    }
};

Result<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
    glfwSetErrorCallback(record_glfw_error);
    if (!glfwInit()) return Err(glfw_failure("the window system could not be initialised"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, options.on_top ? GLFW_TRUE : GLFW_FALSE);
    // The size below is in points: where the window system counts in pixels, GLFW scales it by
    // the monitor's content scale, and again when the window moves to a monitor of another scale.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    // A fixed WM_CLASS (not the versioned title) so the desktop entry's StartupWMClass matches.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Vigilor");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "vigilor");
    // GLFW cannot make a window of width or height 0, which a stored setting may ask for.
    const int width = static_cast<int>(std::max(options.width, options.min_width));
    const int height = static_cast<int>(std::max(options.height, options.min_height));
    GLFWwindow* w = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
    if (!w) {
        std::string why = glfw_failure("the window could not be created");
        glfwTerminate();
        return Err(std::move(why));
    }

    std::unique_ptr<Window> self(new Window());
    self->window_ = w;
    self->clear_ = options.clear;
    self->min_width_ = options.min_width;
    self->min_height_ = options.min_height;
    glfwSetWindowUserPointer(w, self.get());
    const float ui = window_scale(w).ui;
    self->limit_size(ui);  // at once: the window is already on the screen
    // GLFW cuts the scaled size to whole pixels; rounding up instead keeps the size in points
    // that the program stores on exit the same from one run to the next.
    const int wanted_w = static_cast<int>(std::ceil(static_cast<float>(width) * ui));
    const int wanted_h = static_cast<int>(std::ceil(static_cast<float>(height) * ui));
    int made_w = 0, made_h = 0;
    glfwGetWindowSize(w, &made_w, &made_h);
    if (ui != 1.0f && (made_w != wanted_w || made_h != wanted_h)) glfwSetWindowSize(w, wanted_w, wanted_h);
    GLFWimage icon{options.icon.width, options.icon.height, const_cast<unsigned char*>(options.icon.pixels.data())};
    glfwSetWindowIcon(w, 1, &icon);
    glfwMakeContextCurrent(w);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the toolkit keeps nothing of its own between runs
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the shell picks cursors itself
    self->follow_content_scale();
    WindowEvents::install(w);
    ImGui_ImplGlfw_InitForOpenGL(w, true);
    glfwSetKeyCallback(w, WindowEvents::latch_key);
    ImGui_ImplOpenGL3_Init("#version 130");
    self->cursors_ = std::make_unique<Cursors>(self->pixel_scale_);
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

void Window::follow_content_scale() {
    const WindowScale scale = window_scale(window_);
    const bool first = pixel_scale_ == 0.0f;
    if (!first && scale.pixels == pixel_scale_ && scale.ui == ui_scale_) return;

    ImGuiIO& io = ImGui::GetIO();
    if (scale.pixels != pixel_scale_) {
        if (!first) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            io.Fonts->Clear();
        }
        fonts_ = load_fonts(scale.pixels);
        if (!first) ImGui_ImplOpenGL3_CreateFontsTexture();
        presented_.forget();  // the texture the draw data refers to is a new one
        if (cursors_) cursors_->follow_scale(scale.pixels);
    }
    io.FontGlobalScale = scale.ui / scale.pixels;  // glyphs of `pixels` pixels per point drawn `ui` units per point
    ImGuiStyle style;                              // the default sizes, scaled from scratch
    if (scale.ui != 1.0f) style.ScaleAllSizes(scale.ui);
    ImGui::GetStyle() = style;
    limit_size(scale.ui);
    pixel_scale_ = scale.pixels;
    ui_scale_ = scale.ui;
}

void Window::limit_size(float ui) {
    glfwSetWindowSizeLimits(window_, static_cast<int>(min_width_ * ui), static_cast<int>(min_height_ * ui),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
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
            // Input or a wake-up ends the wait at once; a frame may ask for the next one sooner.
            wait_for_events(std::exchange(next_frame_within_, std::chrono::milliseconds(1000)));
            glfwPollEvents();
        }
        if (glfwWindowShouldClose(window_)) break;
        if (scale_changed_) {
            scale_changed_ = false;
            follow_content_scale();
        }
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
    // The same picture is on the screen already (an idle frame): nothing to render.
    if (presented_.unchanged(*ImGui::GetDrawData(), width, height)) {
        replay_held_releases();
        return;
    }
    glViewport(0, 0, width, height);
    // The compositor expects premultiplied colour in a transparent window.
    const float alpha = clear_.a / 255.0f;
    glClearColor(clear_.r / 255.0f * alpha, clear_.g / 255.0f * alpha, clear_.b / 255.0f * alpha, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window_);
    presented_.presented();
    ++frames_;
    replay_held_releases();
}

void Window::replay_held_releases() {
    pressed_since_frame_.clear();
    const auto releases = std::move(held_releases_);
    held_releases_.clear();
    for (const KeyEvent& e : releases) ImGui_ImplGlfw_KeyCallback(window_, e.key, e.scancode, GLFW_RELEASE, e.mods);
}

void Window::request_attention() { glfwRequestWindowAttention(window_); }

void Window::wake() { wake_frame_loop(); }

}  // namespace vigilor
