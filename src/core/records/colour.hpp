#pragma once
// An unmultiplied 8-bit RGBA colour; the GUI converts it to the toolkit's form.
#include <cstdint>

namespace vigilor {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Colour&) const = default;
};

}  // namespace vigilor
