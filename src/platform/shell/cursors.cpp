#include "cursors.hpp"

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

GLFWcursor* make_help_cursor() {
    std::vector<uint8_t> pixels(help_size * help_size * 4, 0);
    for (int y = 0; y < help_size; ++y) {
        for (int x = 0; x < help_size; ++x) {
            const char c = help_shape[y][x];
            if (c == ' ') continue;
            uint8_t* p = &pixels[(y * help_size + x) * 4];
            const uint8_t v = c == '.' ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    GLFWimage image{help_size, help_size, pixels.data()};
    return glfwCreateCursor(&image, 0, 0);
}

}  // namespace

Cursors::Cursors() {
    standard_[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    standard_[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    standard_[ImGuiMouseCursor_ResizeAll] = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    standard_[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    standard_[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    standard_[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    help_ = make_help_cursor();
}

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
    GLFWcursor* wanted = help ? help_ : nullptr;
    if (!wanted && requested >= 0 && requested < ImGuiMouseCursor_COUNT) wanted = standard_[requested];
    if (!wanted) wanted = standard_[ImGuiMouseCursor_Arrow];
    if (wanted != shown_) glfwSetCursor(window, wanted);
    shown_ = wanted;
}

}  // namespace vigilor
