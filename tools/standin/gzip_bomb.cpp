// The padding is one raw deflate segment for 1 MiB of spaces, ended by a full flush so that
// it stands alone, repeated; the text closes the stream. The gzip frame around it carries the
// checksum and length of the whole, combined from the parts.
#include "gzip_bomb.hpp"

#include <zlib.h>

namespace vigilor::standin {
namespace {

constexpr std::size_t SEGMENT = std::size_t{1} << 20;

// Raw deflate of `in` from a fresh stream, ended with `flush`.
std::string deflate_raw(std::string_view in, int flush) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, in.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void put_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string gzip_bomb(std::uint64_t padding, std::string_view text) {
    const std::string spaces(SEGMENT, ' ');
    const std::string segment = deflate_raw(spaces, Z_FULL_FLUSH);
    const std::uint64_t whole = padding / SEGMENT;
    const std::string rest(static_cast<std::size_t>(padding % SEGMENT), ' ');
    const std::string tail_text = rest + std::string(text);
    const std::string tail = deflate_raw(tail_text, Z_FINISH);

    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out.reserve(out.size() + segment.size() * whole + tail.size() + 8);
    const uLong segment_crc = crc32(0, reinterpret_cast<const Bytef*>(spaces.data()), static_cast<uInt>(SEGMENT));
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t i = 0; i < whole; ++i) {
        out += segment;
        crc = crc32_combine(crc, segment_crc, static_cast<z_off_t>(SEGMENT));
    }
    out += tail;
    const uLong tail_crc = crc32(0, reinterpret_cast<const Bytef*>(tail_text.data()), static_cast<uInt>(tail_text.size()));
    crc = crc32_combine(crc, tail_crc, static_cast<z_off_t>(tail_text.size()));
    put_le32(out, static_cast<std::uint32_t>(crc));
    put_le32(out, static_cast<std::uint32_t>((padding + text.size()) & 0xffffffffu));
    return out;
}

}  // namespace vigilor::standin
