#pragma once
// The main window: a GLFW window with an OpenGL 3 context, Dear ImGui on top of it and the
// frame loop that drives it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.hpp"
#include "core/result.hpp"
#include "gui/fonts.hpp"
#include "platform/ico.hpp"

struct GLFWwindow;

namespace vigilor {

class Cursors;

struct WindowOptions {
    std::string title;
    RgbaImage icon;               // 32 x 32 RGBA
    float width = 720;            // inner size in screen points
    float height = 200;
    float min_width = 50;
    float min_height = 100;
    Colour clear{12, 12, 12, 180};  // unmultiplied, drawn under everything
};

class Window {
public:
    // Creates the window (transparent, always on top) and the ImGui context with the fonts.
    // Fails with GLFW's own description when there is no display or no OpenGL 3 context.
    static Result<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws frames until the user closes the window: one frame right after any input (and
    // two more so that ImGui settles), otherwise one a second so background results show.
    // `frame` runs between ImGui::NewFrame and ImGui::Render.
    void run(const std::function<void()>& frame);

    const Fonts& fonts() const { return fonts_; }
    void set_on_top(bool on_top);
    // Takes the window off the screen at once (the process may still have work to do).
    void hide();
    // Ends run() after the current frame, as if the user had closed the window.
    void close();
    // Asks for the help cursor until the end of the current frame.
    void request_help_cursor() { help_cursor_ = true; }

    // Counts frames drawn; for tests and measurements.
    unsigned long frames_drawn() const { return frames_; }

private:
    Window() = default;
    void draw_frame(const std::function<void()>& frame);

    GLFWwindow* window_ = nullptr;
    std::unique_ptr<Cursors> cursors_;
    Fonts fonts_;
    Colour clear_;
    bool help_cursor_ = false;
    unsigned long frames_ = 0;
    int pending_frames_ = 3;

    // ImGui 1.86 reads key state once a frame, so a press and its release that arrive
    // between two frames (a fast tap, xdotool) would never be seen. Releases of keys
    // pressed since the last frame wait until a frame has seen the press.
    struct KeyEvent {
        int key, scancode, mods;
    };
    std::vector<int> pressed_since_frame_;
    std::vector<KeyEvent> held_releases_;
    void replay_held_releases();

    friend struct WindowEvents;
};

}  // namespace vigilor
