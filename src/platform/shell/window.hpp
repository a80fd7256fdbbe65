#pragma once
// The main window: a GLFW window with an OpenGL 3 context, Dear ImGui on top of it and the
// frame loop that drives it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records/colour.hpp"
#include "core/records/result.hpp"
#include "platform/shell/fonts.hpp"
#include "platform/shell/presented_frame.hpp"
#include "platform/ico.hpp"

struct GLFWwindow;

namespace vigilor {

class Cursors;

// Sizes are in points: the window follows its monitor's content scale (Xft.dpi under X11),
// so a point is two pixels on a screen of scale 2.
struct WindowOptions {
    std::string title;
    RgbaImage icon;               // 32 x 32 RGBA
    float width = 720;            // inner size in points
    float height = 200;
    float min_width = 50;         // the window never opens smaller, whatever width and height say
    float min_height = 100;
    bool on_top = true;           // always on top of other windows, or at the normal level
    Colour clear{12, 12, 12, 180};  // unmultiplied, drawn under everything
};

class Window {
public:
    // Creates the window (transparent, at the level `on_top` asks for, at least the minimum
    // size) and the ImGui context with the fonts.
    // Fails with GLFW's own description when there is no display or no OpenGL 3 context.
    static Result<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws frames until the user closes the window: one frame right after any input (and
    // two more so that ImGui settles), otherwise one a second so background results show.
    // `frame` runs between ImGui::NewFrame and ImGui::Render.
    void run(const std::function<void()>& frame);

    // The fonts, rasterised for the monitor's content scale; rebuilt when the window moves to
    // a monitor of another scale, so read them anew each frame.
    const Fonts& fonts() const { return fonts_; }
    // ImGui units per point: the content scale where the window system counts in pixels (X11),
    // 1 where it counts in points and scales the framebuffer itself (Wayland). ImGui's style
    // sizes are scaled by it; the GUI scales its own sizes alike.
    float ui_scale() const { return ui_scale_; }
    void set_on_top(bool on_top);
    // Takes the window off the screen at once (the process may still have work to do).
    void hide();
    // Ends run() after the current frame, as if the user had closed the window.
    void close();
    // Asks the window manager to draw the user's attention to the window (the urgency hint).
    void request_attention();
    // Wakes the frame loop from another thread: the next frame is drawn at once. Makes no
    // call on the window's X connection, so it is safe while the display goes away.
    static void wake();
    // Asks for the next frame within `wait` (rather than a second) unless input or a wake-up
    // comes first: for a frame that waits for background work to finish.
    void next_frame_within(std::chrono::milliseconds wait) { next_frame_within_ = std::min(next_frame_within_, wait); }
    // Asks for the help cursor until the end of the current frame.
    void request_help_cursor() { help_cursor_ = true; }

    // Counts frames rendered (a frame that would draw the picture on the screen again is not);
    // for tests and measurements.
    unsigned long frames_drawn() const { return frames_; }

private:
    Window() = default;
    void draw_frame(const std::function<void()>& frame);
    // Fonts, ImGui's style sizes and the size limits for the window's current content scale.
    void follow_content_scale();
    void limit_size(float ui);  // the minimum size, in window units

    GLFWwindow* window_ = nullptr;
    std::unique_ptr<Cursors> cursors_;
    Fonts fonts_;
    Colour clear_;
    float min_width_ = 0, min_height_ = 0;  // in points
    float pixel_scale_ = 0;                 // pixels per point the fonts are rasterised for; 0 before the first
    float ui_scale_ = 1;
    bool scale_changed_ = false;
    bool help_cursor_ = false;
    unsigned long frames_ = 0;
    int pending_frames_ = 3;
    std::chrono::milliseconds next_frame_within_{1000};
    PresentedFrame presented_;  // the picture on the screen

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
