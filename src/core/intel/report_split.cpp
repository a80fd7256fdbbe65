/*
 * Cuts a raw message into groups of cleaned words, the form the rest of the reader works on.
 * split_message walks the text once, letting the width and kind of each gap, links and closing
 * punctuation decide where a group ends. read_word strips each word and reports whether it closes
 * its group. Words get no role here except Mark for those without an ASCII letter or digit.
 */
#include <algorithm>

#include "core/intel/report_reading.hpp"

namespace vigilor::report_reading {
namespace {

bool is_link(std::string_view w) {
    return w.find("://") != std::string_view::npos || fold_case(w.substr(0, 4)) == "www.";
}

constexpr std::string_view SPACE = " \t\r\n";
constexpr std::string_view OPENERS = "([{<\"@#";
constexpr std::string_view CLOSERS = ")]}>\"*";
constexpr std::string_view GROUP_ENDS = ",.;:!|";

// A word without the punctuation around it; `ends` when that closes the word group. Words of
// punctuation alone ("->", "?", "...") are kept whole.
Word read_word(std::string_view w, bool& ends) {
    Word word;
    if (std::none_of(w.begin(), w.end(), is_alnum)) {
        word.role = Role::Mark;
        word.asks = w.find('?') != std::string_view::npos;
        ends = w.find_first_of(GROUP_ENDS) != std::string_view::npos;
    } else {
        while (OPENERS.find(w.front()) != std::string_view::npos) w.remove_prefix(1);
        // Needs no check for an empty view: the word holds a letter or digit, which is in none of
        // the sets, so both loops stop there. Endings may come in any order: "clr?," first sets
        // ends, then asks, and leaves "clr".
        for (;;) {
            const char c = w.back();
            if (c == '?') word.asks = true;
            else if (GROUP_ENDS.find(c) != std::string_view::npos) ends = true;
            else if (CLOSERS.find(c) == std::string_view::npos) break;
            w.remove_suffix(1);
        }
    }
    word.text = std::string(w);
    word.folded = fold_case(w);
    return word;
}

}  // namespace

std::vector<Group> split_message(std::string_view text) {
    std::vector<Group> groups;
    Group group;
    const auto end_group = [&] {
        if (!group.empty()) groups.push_back(std::move(group));
        // A moved-from vector has no guaranteed content, so it is cleared before it takes the next
        // group's words.
        group.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(SPACE, at);
        if (start == std::string_view::npos) break;
        // The blanks since the previous word: one plain space keeps the group open, while a single
        // tab or line break ends it.
        const std::string_view gap = text.substr(at, start - at);
        if (gap.size() >= 2 || gap.find_first_of("\t\r\n") != std::string_view::npos) end_group();
        std::size_t stop = text.find_first_of(SPACE, start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view w = text.substr(start, stop - start);
        at = stop;
        if (is_link(w)) {
            // The link itself is dropped, and words on either side of it never share a group.
            end_group();
            continue;
        }
        bool ends = false;
        Word word = read_word(w, ends);
        group.push_back(std::move(word));
        // The word that carries the closing punctuation still belongs to the group it ends.
        if (ends) end_group();
    }
    end_group();
    return groups;
}

std::string joined(const Group& group, std::size_t from, std::size_t n) {
    // Needs n of at least 1 and all n words inside the group. It joins the cleaned texts, so
    // brackets or a '*' inside a linked name do not hinder a lookup.
    std::string name = group[from].text;
    for (std::size_t k = 1; k < n; ++k) name += " " + group[from + k].text;
    return name;
}

}  // namespace vigilor::report_reading
