#pragma once
// Text that reaches recognition from the clipboard: how long it may be, and which copies are
// taken when the clipboard is watched.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vigilor {

// A longer text, by the paste command or from the clipboard, is not read (a Local of
// thousands of pilots, or a chat window's worth of links, is far shorter).
inline constexpr std::size_t MAX_PASTE_BYTES = std::size_t{4} << 20;

// The last text taken from the watched clipboard. The desktop announces the clipboard anew when
// the focus moves, so a text identical to the last one taken is not taken again.
class ClipboardRepeats {
public:
    // True (and remembered) when `text` differs from the last text taken.
    bool take(std::string_view text) {
        if (last_ && *last_ == text) return false;
        last_ = std::string(text);
        return true;
    }

private:
    std::optional<std::string> last_;
};

}  // namespace vigilor
