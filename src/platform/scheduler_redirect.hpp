#pragma once
// Address handling for redirects followed by the request scheduler.
#include <optional>
#include <string>
#include <string_view>

namespace vigilor {

// An absolute address "scheme://authority/path?query" taken apart; the fragment is dropped.
struct UrlParts {
    std::string scheme;     // lower case
    std::string authority;  // host[:port], host in lower case
    std::string path;       // starts with '/', query included
};

std::optional<UrlParts> split_url(std::string_view url);

// The absolute address a Location header points to, read against the request's address:
// absolute, scheme-relative ("//host/p"), absolute-path ("/p"), query-only ("?q") and
// relative ("p", "../p") references, with dot segments removed. Nothing when the
// request's address is not absolute.
std::optional<std::string> resolve_location(std::string_view request_url, std::string_view location);

// True when both addresses have the same scheme and the same host and port.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace vigilor
