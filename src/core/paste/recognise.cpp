#include "core/paste/recognise.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <pcre2.h>

#include "core/records/diagnostics.hpp"
#include "core/records/unicode_text.hpp"

namespace vigilor {
namespace {

// `text` is one or more lines, each ended by a line end; each goes out as a diagnostic.
void print_line(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        diagnostic(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// One compiled pattern with its match data. Matching never stops early on a limit: the
// searches below do linear work, so the engine's step counters are lifted.
class Pattern {
public:
    static std::optional<Pattern> compile(std::string_view pattern, bool jit) {
        std::unique_ptr<pcre2_compile_context, CompileContextFree> cctx(pcre2_compile_context_create(nullptr));
        if (!cctx) return std::nullopt;
        pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_LF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        Pattern p;
        p.code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    PCRE2_UTF | PCRE2_UCP, &error, &offset, cctx.get()));
        if (!p.code_) return std::nullopt;
        if (jit) pcre2_jit_compile(p.code_.get(), PCRE2_JIT_COMPLETE);  // falls back to the interpreter
        p.data_.reset(pcre2_match_data_create_from_pattern(p.code_.get(), nullptr));
        p.context_.reset(pcre2_match_context_create(nullptr));
        if (!p.data_ || !p.context_) return std::nullopt;
        pcre2_set_match_limit(p.context_.get(), std::numeric_limits<uint32_t>::max());
        pcre2_set_depth_limit(p.context_.get(), std::numeric_limits<uint32_t>::max());
        return p;
    }

    // pcre2_match's result for `subject` (valid UTF-8) searched from `offset`.
    int match(std::string_view subject, size_t offset) {
        auto run = [&](uint32_t options) {
            return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                               offset, PCRE2_NO_UTF_CHECK | options, data_.get(), context_.get());
        };
        int rc = run(0);
        // The JIT's machine stack is small; the interpreter keeps its frames on the heap.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
        return rc;
    }

    std::string_view group(std::string_view subject, int i) const {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
        const auto n = static_cast<size_t>(i);
        return subject.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    }
    size_t match_end() const { return pcre2_get_ovector_pointer(data_.get())[1]; }

private:
    struct CompileContextFree { void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); } };
    struct CodeFree { void operator()(pcre2_code* c) const { pcre2_code_free(c); } };
    struct DataFree { void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); } };
    struct ContextFree { void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); } };
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, DataFree> data_;
    std::unique_ptr<pcre2_match_context, ContextFree> context_;
};

// Compiling to machine code costs about 10 to 15 microseconds per pattern and makes matching a
// 2,000-line list about three times faster (0.3 ms down to 0.1 ms), so it always pays.
constexpr bool USE_JIT = true;

// Calls `f(line)` for each line: a line ends at "\n", removed with one "\r" before it; text
// after the last "\n" is a line unless empty.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        start = nl + 1;
    }
}

// Where recognition files pilots: the store, and the index that follows it when there is one.
struct Filing {
    PilotMap& store;
    StoreIndex* index = nullptr;
    PasteSource source = PasteSource::Command;
    bool printed() const { return source == PasteSource::Command; }
};

// The pilot of `name`: marked seen at `now` when the store knows it, otherwise created
// (with `id`).
PilotHandle seen_or_new(Filing& filing, std::string_view name, uint64_t id, Timestamp now) {
    auto known = [&](const PilotHandle& pilot) {
        mark_seen(*pilot->write(), now);
        return pilot;
    };
    PilotMap& store = filing.store;
    if (filing.index) {
        if (const PilotHandle* pilot = filing.index->find(name)) return known(*pilot);
    }
    std::string key(name);
    auto it = store.end();
    if (!filing.index) {
        it = store.lower_bound(key);
        if (it != store.end() && it->first == key) return known(it->second);
    }
    PilotHandle handle = make_handle(new_pilot(key));
    handle->write()->eve_id = id;
    if (filing.index) {
        filing.index->add(store, store.emplace(std::move(key), handle).first);
    } else {
        store.emplace_hint(it, std::move(key), handle);
    }
    return handle;
}

// A name the text gives, with the id of the link that gave it (0 for a line).
struct Named {
    std::string_view name;
    uint64_t id = 0;
};

// Keeps one entry per name, in byte order of the names; a repeated name keeps the id of its
// first occurrence.
void keep_distinct(std::vector<Named>& named) {
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
    named.erase(std::unique(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.name == b.name; }),
                named.end());
}

// The board of an accepted text (`named` distinct and in order): each known pilot is
// marked seen once, each new one is created. Nothing touches the store before this.
PilotMap file_pilots(const std::vector<Named>& named, Filing& filing) {
    const Timestamp now = Timestamp::now();
    PilotMap out;
    for (const Named& n : named) out.emplace_hint(out.end(), n.name, seen_or_new(filing, n.name, n.id, now));
    return out;
}

std::optional<uint64_t> read_ascii_u64(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

std::optional<int32_t> read_ascii_i32(std::string_view digits) {
    auto v = read_ascii_u64(digits);
    if (!v || *v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(*v);
}

struct LinkMatch {
    std::string_view type;
    std::string_view id;
    std::string_view name;
};

// Every link match, left to right. A match never crosses a line break and ends with "</url>",
// so each line is searched only up to its last "</url>": a line full of link openings with
// no closing tag after them costs one pass instead of one pass per opening.
std::optional<std::vector<LinkMatch>> find_links(std::string_view text) {
    std::vector<LinkMatch> links;
    constexpr std::string_view close = "</url>";
    if (text.find(close) == std::string_view::npos) return links;
    auto pattern = Pattern::compile(LINK_PATTERN, USE_JIT);
    if (!pattern) return std::nullopt;
    bool failed = false;
    size_t start = 0;
    while (start < text.size() && !failed) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        size_t last = line.rfind(close);
        if (last == std::string_view::npos) continue;
        std::string_view subject = line.substr(0, last + close.size());
        size_t offset = 0;
        while (offset < subject.size()) {
            int rc = pattern->match(subject, offset);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) {
                failed = true;
                break;
            }
            links.push_back({pattern->group(subject, 1), pattern->group(subject, 2), pattern->group(subject, 3)});
            offset = pattern->match_end();
        }
    }
    if (failed) return std::nullopt;
    return links;
}

// The game's character types: a link of any other type (a solar system, a corporation, an
// alliance, a station, an item) names no pilot.
bool is_character_type(std::string_view type) {
    const auto t = read_ascii_i32(type);
    return t && ((*t >= 1373 && *t <= 1386) || *t == 34574);
}

std::optional<PilotMap> pilots_from_links(const std::vector<LinkMatch>& links, Filing& filing) {
    std::vector<Named> named;
    named.reserve(links.size());
    for (const LinkMatch& link : links) {
        if (!is_character_type(link.type)) continue;
        named.push_back({link.name, read_ascii_u64(link.id).value_or(0)});
    }
    // Links to systems, items or corporations alone, copied from a chat, name no Local.
    if (named.empty() && filing.source == PasteSource::Clipboard) return std::nullopt;
    keep_distinct(named);
    return file_pilots(named, filing);
}

std::optional<PilotMap> pilots_from_lines(std::string_view text, Filing& filing) {
    auto pattern = Pattern::compile(NAME_PATTERN, USE_JIT);
    if (!pattern) {
        if (filing.printed()) print_line("rejected paste: name pattern unavailable\n");
        return std::nullopt;
    }
    std::vector<Named> named;
    size_t lines = 0;
    std::string failures;
    for_each_line(text, [&](std::string_view line) {
        ++lines;
        const std::string_view name = trim_white_space(line);
        if (pattern->match(name, 0) >= 0) {
            named.push_back({name, 0});
        } else {
            failures.append("failed match on ").append(name).push_back('\n');
        }
    });
    if (!failures.empty() && filing.printed()) print_line(failures);
    keep_distinct(named);
    if (named.size() != lines) return std::nullopt;
    // One line copied from elsewhere (a password, a code, a phrase) may well fit a name.
    if (lines < 2 && filing.source == PasteSource::Clipboard) return std::nullopt;
    return file_pilots(named, filing);
}

bool accept_text(std::string_view text, bool printed = true) {
    if (is_valid_utf8(text)) return true;
    if (printed) print_line("rejected paste: not valid UTF-8\n");
    return false;
}

std::optional<std::vector<LinkMatch>> links_or_report(std::string_view text, bool printed = true) {
    auto links = find_links(text);
    if (!links && printed) print_line("rejected paste: link search failed\n");
    return links;
}

std::optional<PilotMap> recognise(std::string_view text, Filing& filing) {
    if (!accept_text(text, filing.printed())) return std::nullopt;
    auto links = links_or_report(text, filing.printed());
    if (!links) return std::nullopt;
    if (!links->empty()) return pilots_from_links(*links, filing);
    return pilots_from_lines(text, filing);
}

}  // namespace

std::optional<PilotMap> recognise_paste(std::string_view text, PilotMap& store) {
    Filing filing{store};
    return recognise(text, filing);
}

std::optional<PilotMap> recognise_paste(std::string_view text, PilotMap& store, StoreIndex& index, PasteSource source) {
    index.follow(store);
    Filing filing{store, &index, source};
    return recognise(text, filing);
}

std::optional<PilotMap> recognise_lines(std::string_view text, PilotMap& store) {
    if (!accept_text(text)) return std::nullopt;
    Filing filing{store};
    return pilots_from_lines(text, filing);
}

std::optional<PilotMap> recognise_links(std::string_view text, PilotMap& store) {
    if (!accept_text(text)) return std::nullopt;
    auto links = links_or_report(text);
    if (!links) return std::nullopt;
    Filing filing{store};
    return pilots_from_links(*links, filing);
}

}  // namespace vigilor
