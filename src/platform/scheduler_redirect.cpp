/*
 * Splits absolute addresses and resolves a redirect's target against the address that was
 * requested. Both resolve_location and same_origin build on split_url, which cuts the fragment and
 * lowers scheme and authority, so its parts can be joined or compared as plain text.
 * resolve_location tests the reference's form in a fixed order, then joins an origin to a path.
 */
#include "scheduler_redirect.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vigilor {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view without_fragment(std::string_view url) {
    return url.substr(0, url.find('#'));
}

// The length of a leading "scheme:" (without the colon), or 0 when there is none.
std::size_t scheme_length(std::string_view ref) {
    if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return 0;
    for (std::size_t i = 1; i < ref.size(); ++i) {
        const auto c = static_cast<unsigned char>(ref[i]);
        if (c == ':') return i;
        // A '/' or '?' before the first colon ends the search, so "p/a:b" counts as a relative
        // reference.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// Removes "." and ".." segments from a path that starts with '/'; the query is kept.
std::string remove_dot_segments(std::string_view path_and_query) {
    const std::size_t query_at = path_and_query.find('?');
    const std::string_view path = path_and_query.substr(0, query_at);
    const std::string_view query =
        query_at == std::string_view::npos ? std::string_view{} : path_and_query.substr(query_at);

    std::vector<std::string_view> kept;
    // The path must not be empty, as reading starts past its leading slash. "/a/b/../c?x" collects
    // a and b, drops b at "..", adds c and gives "/a/c?x".
    std::size_t start = 1;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view segment = path.substr(start, last ? std::string_view::npos : slash - start);
        if (segment == "..") {
            // With nothing left to drop, ".." is ignored: "/../p" gives "/p".
            if (!kept.empty()) kept.pop_back();
            // A closing ".." or "." names a directory, and the empty segment keeps its slash:
            // "/a/b/.." gives "/a/".
            if (last) kept.emplace_back();
        } else if (segment == ".") {
            if (last) kept.emplace_back();
        } else {
            kept.push_back(segment);
        }
        if (last) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto segment : kept) {
        out += '/';
        out += segment;
    }
    if (out.empty()) out.push_back('/');
    out += query;
    return out;
}

}  // namespace

std::optional<UrlParts> split_url(std::string_view url) {
    url = without_fragment(url);
    const std::size_t colon = scheme_length(url);
    if (colon == 0 || url.substr(colon, 3) != "://") return std::nullopt;
    const std::string_view rest = url.substr(colon + 3);
    const std::size_t path_at = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, path_at);
    if (authority.empty()) return std::nullopt;
    std::string path = path_at == std::string_view::npos ? std::string("/") : std::string(rest.substr(path_at));
    if (path.front() == '?') path.insert(path.begin(), '/');
    return UrlParts{lower(url.substr(0, colon)), lower(authority), std::move(path)};
}

std::optional<std::string> resolve_location(std::string_view request_url, std::string_view location) {
    const auto base = split_url(request_url);
    if (!base) return std::nullopt;
    location = without_fragment(location);
    const std::string origin = base->scheme + "://" + base->authority;

    if (scheme_length(location) != 0) {
        const auto target = split_url(location);
        if (!target) return std::nullopt;
        return target->scheme + "://" + target->authority + remove_dot_segments(target->path);
    }
    if (location.substr(0, 2) == "//") {
        // With the base's scheme in front, the second call takes the absolute branch, so this
        // recurses only once.
        return resolve_location(request_url, base->scheme + ":" + std::string(location));
    }
    // An empty reference, or one that was only a fragment, means the request's own path and query.
    if (location.empty()) return origin + base->path;
    if (location.front() == '/') return origin + remove_dot_segments(location);

    // The query is cut first so that a slash inside it cannot end the directory: for "/a/b?x=/c"
    // the directory is "/a/", and "../p" resolves to "/p".
    const std::string_view base_path = std::string_view(base->path).substr(0, base->path.find('?'));
    if (location.front() == '?') return origin + std::string(base_path) + std::string(location);
    const std::string_view directory = base_path.substr(0, base_path.rfind('/') + 1);
    return origin + remove_dot_segments(std::string(directory) + std::string(location));
}

// An address that split_url rejects matches nothing, not even itself.
bool same_origin(std::string_view a, std::string_view b) {
    const auto left = split_url(a);
    const auto right = split_url(b);
    return left && right && left->scheme == right->scheme && left->authority == right->authority;
}

}  // namespace vigilor
