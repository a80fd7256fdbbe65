#pragma once
// The mouse cursors the window shows: GLFW's standard shapes for ImGui's requests and a
// drawn arrow with a question mark for help marks (GLFW 3.3 has no help shape).
#include <array>

#include <imgui.h>

struct GLFWcursor;
struct GLFWwindow;

namespace vigilor {

class Cursors {
public:
    // `pixel_scale` is the monitor's pixels per point; the drawn help arrow grows with it.
    explicit Cursors(float pixel_scale);
    ~Cursors();
    Cursors(const Cursors&) = delete;
    Cursors& operator=(const Cursors&) = delete;

    // Shows the help cursor when `help` is set, otherwise the shape ImGui asked for this frame.
    void apply(GLFWwindow* window, ImGuiMouseCursor requested, bool help);
    // Redraws the help arrow for a monitor of another scale.
    void follow_scale(float pixel_scale);

private:
    std::array<GLFWcursor*, ImGuiMouseCursor_COUNT> standard_{};
    GLFWcursor* help_ = nullptr;
    int help_factor_ = 0;
    GLFWcursor* shown_ = nullptr;
    bool hidden_ = false;
};

}  // namespace vigilor
