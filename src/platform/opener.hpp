#pragma once
// Hands an address or a path to the desktop's opener ("xdg-open").
#include <string>

namespace vigilor {

// Starts "xdg-open" with `target` as its only argument, without a shell, and does not wait
// for it. A failure to start is dropped.
void open_link(const std::string& target);

}  // namespace vigilor
