/*
 * Checks the icon decoder on a tiny icon assembled byte by byte and on the program's own icon
 * file. The little-endian writers build the tiny icon, the tests decode it as it is or with single
 * bytes damaged, and the pixel helper picks out four bytes of the result. The damaged copies rely
 * on fixed byte offsets, so a change to the builder's layout must be matched there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ico.hpp"

namespace vigilor {
namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 0xff); b.push_back((v >> 8) & 0xff); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }

// A 2x2 icon: the top row red then green, the bottom row blue then white; `alpha` for all.
// The AND mask marks only the bottom-left pixel transparent.
std::vector<uint8_t> tiny_icon(uint8_t alpha, uint16_t bits = 32) {
    // The layout is a 6-byte header, a 16-byte directory entry (so the image starts at 22), a
    // 40-byte bitmap header, 16 bytes of pixels and 8 of mask, 86 bytes in all.
    std::vector<uint8_t> f;
    put16(f, 0); put16(f, 1); put16(f, 1);
    const uint32_t image_size = 40 + 16 + 8;
    f.insert(f.end(), {2, 2, 0, 0}); put16(f, 1); put16(f, 32); put32(f, image_size); put32(f, 22);
    // The height is 4 for a two-row image because an icon's bitmap header counts colour and mask
    // rows together. Only this header takes `bits`; the directory entry keeps 32.
    put32(f, 40); put32(f, 2); put32(f, 4); put16(f, 1); put16(f, bits);
    for (int i = 0; i < 6; ++i) put32(f, 0);
    // bottom row first, each pixel B G R A
    f.insert(f.end(), {255, 0, 0, alpha, 255, 255, 255, alpha});
    f.insert(f.end(), {0, 0, 255, alpha, 0, 255, 0, alpha});
    // Mask rows are padded to four bytes. Little-endian 0x80 puts the set bit first in the row,
    // which is the leftmost pixel.
    put32(f, 0x80);  // bottom row mask: first pixel transparent
    put32(f, 0);
    return f;
}

std::vector<uint8_t> pixel(const RgbaImage& img, int x, int y) {
    auto at = img.pixels.begin() + (y * img.width + x) * 4;
    return {at, at + 4};
}

TEST(Icon, ConvertsBgraBottomUpToRgbaTopDown) {
    auto img = decode_ico(tiny_icon(200));
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(pixel(*img, 0, 0), (std::vector<uint8_t>{255, 0, 0, 200}));
    EXPECT_EQ(pixel(*img, 1, 0), (std::vector<uint8_t>{0, 255, 0, 200}));
    EXPECT_EQ(pixel(*img, 0, 1), (std::vector<uint8_t>{0, 0, 255, 200}));
    EXPECT_EQ(pixel(*img, 1, 1), (std::vector<uint8_t>{255, 255, 255, 200}));
}

TEST(Icon, UsesTheMaskWhenNoPixelCarriesAlpha) {
    auto img = decode_ico(tiny_icon(0));
    ASSERT_TRUE(img) << img.error();
    // With alpha 0 throughout, the mask alone decides: its one marked pixel becomes 0 and the
    // others 255.
    EXPECT_EQ(pixel(*img, 0, 1)[3], 0);
    EXPECT_EQ(pixel(*img, 1, 1)[3], 255);
    EXPECT_EQ(pixel(*img, 0, 0)[3], 255);
}

TEST(Icon, RejectsMalformedFiles) {
    struct Case { const char* what; std::vector<uint8_t> file; };
    auto wrong_type = tiny_icon(255); wrong_type[2] = 2;          // a cursor file
    // The three bytes cut off belong to the last mask row, so even a short mask must be refused.
    auto truncated = tiny_icon(255); truncated.resize(truncated.size() - 3);
    // Byte 18 is the low byte of the image offset: 22 becomes 255, past the 86 bytes of the file.
    auto far_offset = tiny_icon(255); far_offset[18] = 0xff;
    auto png = tiny_icon(255); png[22] = 0x89; png[23] = 'P';
    auto odd_height = tiny_icon(255); odd_height[30] = 3;
    const Case cases[] = {
        {"empty", {}},
        {"cursor type", wrong_type},
        {"truncated pixels", truncated},
        {"offset past end", far_offset},
        {"png payload", png},
        {"24 bpp", tiny_icon(255, 24)},
        {"odd double height", odd_height},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_ico(c.file)) << c.what;
}

TEST(Icon, ProgramIconIsOneOpaqueCentredRoundImage) {
    std::ifstream in(std::string(VIGILOR_TEST_DATA) + "/../assets/vigilor.ico", std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // 22 bytes of headers, 40 of bitmap header, 32 * 32 * 4 = 4096 of pixels and 32 * 4 = 128 of
    // mask make 4286.
    ASSERT_EQ(file.size(), 4286u);
    EXPECT_EQ(file[22], 40);       // the bitmap header right after the one directory entry
    EXPECT_EQ(file[22 + 8], 64);   // height counts colour image and mask
    auto img = decode_ico(file);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->height, 32);
    EXPECT_EQ(pixel(*img, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*img, 16, 16)[3], 255);
}

}  // namespace
}  // namespace vigilor
