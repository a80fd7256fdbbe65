/*
 * Creates the window's mouse cursors and switches between them once per call of apply. The
 * standard shapes are made once, while the help arrow is drawn from a character grid and made
 * again when the rounded scale changes. shown_ and hidden_ remember what GLFW was last told, so a
 * frame that wants the same cursor makes no GLFW call.
 */
#include "cursors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <GLFW/glfw3.h>

namespace vigilor {
namespace {

// 20 x 20: '#' outline, '.' fill, ' ' transparent. The hot spot is the arrow's tip.
constexpr const char* help_shape[] = {
    "#                   ",
    "##                  ",
    "#.#                 ",
    "#..#       #####    ",
    "#...#     ##...##   ",
    "#....#    #.###.#   ",
    "#.....#   ### #.#   ",
    "#......#     ##.#   ",
    "#.......#   ##.##   ",
    "#........#  #.##    ",
    "#.....#####  #.#    ",
    "#..#..#      ###    ",
    "#.# #..#     #.#    ",
    "##  #..#     ###    ",
    "#    #..#           ",
    "     #..#           ",
    "      ##            ",
    "                    ",
    "                    ",
    "                    ",
};
constexpr int help_size = 20;

// Each cell of the shape becomes `factor` x `factor` pixels, so the arrow is as large on a
// high-density screen as the standard shapes the cursor theme scales itself.
GLFWcursor* make_help_cursor(int factor) {
    const int size = help_size * factor;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer division repeats each cell: at factor 2, pixels 0 and 1 both read cell 0,
            // and pixels 38 and 39 read cell 19.
            const char c = help_shape[y / factor][x / factor];
            if (c == ' ') continue;
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            const uint8_t v = c == '.' ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    // GLFW copies the pixels before glfwCreateCursor returns, so the local vector may end with
    // this function.
    GLFWimage image{size, size, pixels.data()};
    return glfwCreateCursor(&image, 0, 0);
}

}  // namespace

// GLFW must be initialised by now. Slots not filled here stay null, and apply shows the arrow for
// them.
Cursors::Cursors(float pixel_scale) {
    standard_[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    standard_[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    standard_[ImGuiMouseCursor_ResizeAll] = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    standard_[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    standard_[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    standard_[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    follow_scale(pixel_scale);
}

void Cursors::follow_scale(float pixel_scale) {
    // Rounds to whole factors of at least 1: 1.25 gives 1, 1.5 gives 2. The initial help_factor_
    // of 0 therefore never matches, and the constructor's call always draws.
    const int factor = std::max(1, static_cast<int>(std::lround(pixel_scale)));
    if (factor == help_factor_) return;
    if (help_) glfwDestroyCursor(help_);  // a window showing it falls back to the default arrow
    // Forgetting the destroyed cursor makes the next apply set the new one, even if it were
    // created at the same address.
    if (shown_ == help_) shown_ = nullptr;
    help_ = make_help_cursor(factor);
    help_factor_ = factor;
}

// Must run before glfwTerminate, which destroys remaining cursors itself and would leave these
// pointers dangling.
Cursors::~Cursors() {
    for (GLFWcursor* c : standard_)
        if (c) glfwDestroyCursor(c);
    if (help_) glfwDestroyCursor(help_);
}

void Cursors::apply(GLFWwindow* window, ImGuiMouseCursor requested, bool help) {
    if (requested == ImGuiMouseCursor_None && !help) {
        if (!hidden_) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        hidden_ = true;
        return;
    }
    if (hidden_) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    hidden_ = false;
    // Falls back step by step: the help arrow, the requested shape, then the standard arrow. The
    // range check also keeps ImGuiMouseCursor_None, which is -1, from indexing the array when help
    // is set but its cursor could not be made.
    GLFWcursor* wanted = help ? help_ : nullptr;
    if (!wanted && requested >= 0 && requested < ImGuiMouseCursor_COUNT) wanted = standard_[requested];
    if (!wanted) wanted = standard_[ImGuiMouseCursor_Arrow];
    if (wanted != shown_) glfwSetCursor(window, wanted);
    shown_ = wanted;
}

}  // namespace vigilor
