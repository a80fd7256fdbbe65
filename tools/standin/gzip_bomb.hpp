#pragma once
// A gzip body that is small on the wire and enormous once decoded: `padding` bytes of JSON
// whitespace followed by `text`. Whole, it is a valid answer; a client without a bound on
// decoded bodies would try to hold all of it.
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor::standin {

// About 1 KB on the wire for every MB of padding; built without compressing the padding.
std::string gzip_bomb(std::uint64_t padding, std::string_view text);

// Several gigabytes of padding: the size used for the stand-in's bombed answers.
inline constexpr std::uint64_t BOMB_PADDING = std::uint64_t{4} << 30;

}  // namespace vigilor::standin
