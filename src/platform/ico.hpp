#pragma once
// Reads a Windows icon (ICO) file holding 32-bpp bitmap images into RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top-down, R G B A
};

// Decodes the first image of an ICO file. Only the bitmap form with 32 bits per pixel
// and no compression is read (the form the program's own icon uses); anything else,
// a short or inconsistent file, is an error naming what was wrong.
Result<RgbaImage, std::string> decode_ico(std::span<const uint8_t> file);

}  // namespace vigilor
