/*
 * Turns the first image of an icon file into top-down RGBA pixels. The directory entry gives the
 * image's place, its bitmap header gives the dimensions, and each is checked before the bytes it
 * describes are read. Pixels and mask are then walked together to fill the output.
 */
#include "ico.hpp"

namespace vigilor {
namespace {

uint32_t le16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Low byte first: 28 00 00 00 reads as 40. The caller must have checked that four bytes remain.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

constexpr size_t header_size = 6;
constexpr size_t entry_size = 16;
constexpr size_t info_size = 40;

}  // namespace

Result<RgbaImage, std::string> decode_ico(std::span<const uint8_t> file) {
    if (file.size() < header_size + entry_size) return Err(std::string("icon file too short"));
    if (le16(file, 0) != 0 || le16(file, 2) != 1) return Err(std::string("not an icon file"));
    if (le16(file, 4) < 1) return Err(std::string("icon file holds no image"));

    const auto entry = file.subspan(header_size, entry_size);
    const uint32_t size = le32(entry, 8);
    const uint32_t offset = le32(entry, 12);
    // Testing offset first keeps the subtraction from wrapping; requiring info_size bytes covers
    // the fixed header reads below.
    if (offset > file.size() || size > file.size() - offset || size < info_size)
        return Err(std::string("icon image lies outside the file"));
    const auto image = file.subspan(offset, size);
    if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P')
        return Err(std::string("PNG icon images are not supported"));

    if (le32(image, 0) != info_size) return Err(std::string("unexpected bitmap header size"));
    const int32_t width = static_cast<int32_t>(le32(image, 4));
    const int32_t double_height = static_cast<int32_t>(le32(image, 8));
    const uint32_t bits = le16(image, 14);
    const uint32_t compression = le32(image, 16);
    if (bits != 32 || compression != 0) return Err(std::string("only uncompressed 32-bpp icons are supported"));
    // The stored height counts the colour rows and the mask rows, so a 32-pixel icon says 64.
    if (width <= 0 || width > 256 || double_height <= 0 || double_height % 2 != 0 || double_height / 2 > 256)
        return Err(std::string("bad icon dimensions"));
    const int height = double_height / 2;

    const size_t colour_bytes = size_t(width) * height * 4;
    // One bit per pixel, padded to four bytes: a width of 48 takes two words, 8 bytes a row.
    const size_t mask_row = ((size_t(width) + 31) / 32) * 4;
    if (image.size() < info_size + colour_bytes + mask_row * height)
        return Err(std::string("icon pixel data truncated"));

    RgbaImage out{width, height, std::vector<uint8_t>(colour_bytes)};
    const auto colour = image.subspan(info_size, colour_bytes);
    const auto mask = image.subspan(info_size + colour_bytes, mask_row * height);
    bool any_alpha = false;
    // A single non-zero alpha makes the whole image use its alpha channel and ignore the mask.
    for (size_t i = 3; i < colour.size(); i += 4) any_alpha = any_alpha || colour[i] != 0;

    for (int y = 0; y < height; ++y) {
        const size_t src_row = size_t(height - 1 - y);  // bitmaps run bottom-up
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = &colour[(src_row * width + x) * 4];
            uint8_t* d = &out.pixels[(size_t(y) * width + x) * 4];
            // Stored as B, G, R, so red and blue change places.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (any_alpha) {
                d[3] = s[3];
            } else {  // old icons leave alpha at zero and rely on the AND mask
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                const bool transparent = (mask[src_row * mask_row + x / 8] >> (7 - x % 8)) & 1;
                d[3] = transparent ? 0 : 255;
            }
        }
    }
    return out;
}

}  // namespace vigilor
