#pragma once
// Small helpers for plain ASCII text: settings, log lines, HTTP headers.
#include <string_view>

namespace vigilor {

// `text` without ASCII white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end. Other bytes, UTF-8 ones included, are left as they are; for Unicode
// white space see trim_white_space (unicode_text.hpp).
std::string_view trim(std::string_view text);

}  // namespace vigilor
