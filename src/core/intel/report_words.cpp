/*
 * Answers yes or no about a folded word or name, by looking it up in constant tables or, for
 * counts, by parsing it. The tables are fixed at compile time and nothing is changed at run time,
 * so the functions can be called in any order. mark_whole_names asks about jargon, chat and counts
 * only after the star map and the ship names have failed to match, so a system's full name wins
 * over a listed word. A match there gives the word the role Stop or Count, which keeps
 * mark_abbreviation from trying it as the beginning of a system's name.
 */
#include "core/intel/report_words.hpp"

#include <algorithm>
#include <array>

namespace vigilor::report_words {
namespace {

// The lists below are written in any order and sorted when compiled, for binary search.
template <std::size_t N>
constexpr std::array<std::string_view, N> sorted(std::array<std::string_view, N> words) {
    // Sorts the by-value copy and hands it back, so a new word can be put anywhere in a list.
    // Without this step the binary search could miss words that are present.
    std::sort(words.begin(), words.end());
    return words;
}

// What intel reports are made of besides systems and names: hostiles, their state and
// movement, structures, and the short words that tie them together ("on", "in", "ago").
constexpr auto INTEL = sorted(std::to_array<std::string_view>({
    "afk", "ago", "anom", "ansi", "ansiblex", "around", "at", "belt", "blob", "blue", "blues", "bomber",
    "bombers", "bridge", "bubble", "bubbled", "bubbles", "by", "camp", "camped", "camper", "campers",
    "camping", "cap", "caps", "capital", "capitals", "caught", "citadel", "clear", "cleared", "clearing",
    "clr", "cloak", "coming", "cloaked", "cloakies", "cloaky", "cyno", "cynos", "d-scan", "dead", "dic", "dictor",
    "docked", "dps", "eyes", "dread", "dreads", "dscan", "enemies", "enemy", "ess", "eta", "fleet", "friendlies",
    "friendly", "from", "gang", "gank", "gankers", "gate", "gatecamp", "gates", "gone", "heading", "here",
    "hic", "hole", "hostile", "hostiles", "hunter", "hunters", "ihub", "in", "inbound", "incoming", "into",
    "jb", "jump", "jumped", "jumping", "jumps", "just", "keepstar", "kill", "killed", "killing", "left",
    "local", "lost", "miner", "miners", "mining", "moving", "near", "neu", "neut", "neutral", "neutrals",
    "neuts", "no", "now", "nuet", "nuets", "nv", "off", "on", "open", "out", "ping", "pings", "pod", "podded", "ratter",
    "ratting", "red", "reds", "roam", "roaming", "safe", "same", "sb", "scan", "scout", "ship", "ships",
    "sitting", "smartbomb", "spike", "stat", "static", "station", "status", "still", "structure", "sun", "super",
    "supers", "tackle", "tackled", "there", "titan", "titans", "to", "toward", "towards", "undock",
    "undocked", "via", "visual", "warp", "warped", "warping", "wh", "wormhole", "x",
}));

// Chat: English small words and slang, greetings and the salute, channel rules, and the short
// words that begin a null-sec name ("msg", "day", "son", "cut") which a chat line is far more
// likely to mean than the system.
constexpr auto CHAT = sorted(std::to_array<std::string_view>({
    "7o", "a", "about", "after", "again", "aid", "all", "alliance", "also", "am", "an", "and", "any",
    "anybody", "anyone", "anything", "ape", "apes", "are", "as", "ask", "b4", "back", "be", "because",
    "been", "before", "beg", "best", "bro", "brb", "btw", "but", "can", "can't", "cant", "cha", "channel",
    "chat", "chatter", "come", "corp", "could", "cut", "dab", "damn", "day", "did", "dm", "do", "doa",
    "does", "doing", "don't", "dont", "dude", "duo", "else", "esc", "eve", "every", "ewok", "ez", "f1",
    "fat", "ffs", "fit", "for", "format", "fyi", "get", "gf", "gg", "gj", "go", "going", "good", "got", "gr8",
    "gtg", "guy", "guys", "had", "haha", "has", "have", "he", "hello", "help", "her", "hey", "hi", "him",
    "his", "hm", "hmm", "hoh", "how", "i", "i'm", "iam", "idk", "if", "im", "imo", "intel", "ion", "ire",
    "is", "isk", "it", "it's", "its", "jaw", "keep", "kek", "know", "l8r", "lel", "let", "like", "lmao", "lol",
    "look", "lul", "lvl", "m8", "make", "mate", "maybe", "me", "more", "msg", "my", "nah", "name", "names",
    "need", "nice", "noob", "nope", "not", "np", "o/", "o7", "of", "oh", "ok", "okay", "omg", "only",
    "ooo", "or", "orb", "our", "pdf", "people", "please", "pls", "plz", "pm", "post", "quiet", "report",
    "rip", "rly", "say", "see", "she", "should", "so", "some", "someone", "son", "sorry", "spam", "stay", "sup", "sur",
    "sure", "system", "systems", "t1", "t2", "t3", "t3c", "t3d", "tbh", "thank", "thanks", "that", "the",
    "their", "them", "then", "they", "think", "this", "ths", "thx", "time", "today", "too", "ty", "u", "una", "up",
    "ur", "us", "use", "vol", "w8", "wait", "want", "was", "we", "welcome", "well", "went", "were", "what",
    "when", "where", "which", "whi", "while", "who", "why", "will", "with", "would", "wp", "wtf", "xup",
    "ya", "yap", "yaw", "yea", "yeah", "yep", "yes", "yo", "yop", "you", "your", "zzz",
}));

// Systems whose names are English (or common chat) words or given names.
constexpr auto ORDINARY_SYSTEMS = sorted(std::to_array<std::string_view>({
    "access", "ami", "amo", "ana", "arena", "bar", "bei", "cat", "central point", "col", "dal", "dead end",
    "decon", "exit", "gateway", "gens", "half", "ham", "hare", "hier", "ides", "jan", "janus", "kino",
    "lazer", "lor", "mai", "martha", "misha", "mista", "mod", "nani", "ned", "nein", "new eden", "odin",
    "ono", "pain", "parts", "pasha", "polaris", "prism", "promised land", "rand", "reset", "slays", "tar",
    "toon", "utopia", "vale", "van", "weld",
}));

// The arrows can be matched because read_word keeps words of punctuation alone whole. The
// spelled-out entries are in INTEL as well, so they also become Stop words and end a pilot's name.
constexpr auto DIRECTIONS = sorted(std::to_array<std::string_view>({
    "->", "-->", "=>", ">", ">>", "heading", "into", "to", "toward", "towards",
}));

// What may follow the digits, matched as a whole: "10min" leaves "min" and is a count, while "1d"
// leaves "d", which is not listed, so it can still be tried as an abbreviation.
constexpr auto COUNT_ENDINGS = sorted(std::to_array<std::string_view>({
    "+", "au", "b", "h", "hr", "hrs", "ish", "j", "jj", "jmp", "jmps", "jump", "jumps", "k", "km", "m",
    "min", "mins", "nd", "rd", "s", "sec", "secs", "st", "th", "x",
}));

template <std::size_t N>
bool in(const std::array<std::string_view, N>& sorted_words, std::string_view folded) {
    // Compares byte for byte, so a word that was not folded, such as "Gate", is not found.
    return std::binary_search(sorted_words.begin(), sorted_words.end(), folded);
}

// Gives the index just past the digits that begin at `at`, or `at` itself when there are none;
// callers compare the two to see whether a number was written.
std::size_t digits_from(std::string_view w, std::size_t at) {
    while (at < w.size() && w[at] >= '0' && w[at] <= '9') ++at;
    return at;
}

}  // namespace

bool is_intel_word(std::string_view folded) { return in(INTEL, folded); }
bool is_chat_word(std::string_view folded) { return in(CHAT, folded); }
// These words are in INTEL too and must stay there: that makes them Stop words, so they fit a
// report and are not taken for part of a pilot's name.
bool is_clear_word(std::string_view folded) {
    return folded == "clr" || folded == "clear" || folded == "cleared" || folded == "clearing";
}
bool is_question_word(std::string_view folded) { return folded == "stat" || folded == "status"; }
bool is_gate_word(std::string_view folded) { return folded == "gate" || folded == "gates"; }
bool is_direction_word(std::string_view folded) { return in(DIRECTIONS, folded); }
// Entries of several words match only with single spaces between them, as in "dead end".
bool is_ordinary_word_system(std::string_view folded) { return in(ORDINARY_SYSTEMS, folded); }

// Reads from left to right: an optional sign, an optional 'x', digits, an optional second number,
// then an ending. A true result takes the word out of the running as an abbreviation, so doubtful
// forms return false.
bool is_count(std::string_view w) {
    // One sign at most, and it stands before the 'x': "+x3" is a count, "x+3" is not.
    if (!w.empty() && (w.front() == '+' || w.front() == '~')) w.remove_prefix(1);
    const bool times = !w.empty() && w.front() == 'x';  // "x3"
    if (times) w.remove_prefix(1);
    std::size_t at = digits_from(w, 0);
    // Also turns away an empty word, a bare "+" or "x", and names that begin with a letter, such
    // as "jp4".
    if (at == 0) return false;
    // Odds or a share ("5v5", "1/2"), or a range ("1-2", "10-15") that rises and writes no
    // leading zero: "4-07" begins 4-07MU.
    if (at < w.size() && (w[at] == '-' || w[at] == 'v' || w[at] == '/')) {
        const std::size_t end = digits_from(w, at + 1);
        // A separator with no digits after it is no count, so "8-" stays open to be the beginning
        // of a name.
        if (end == at + 1) return false;
        if (w[at] == '-') {
            const std::string_view low = w.substr(0, at);
            const std::string_view high = w.substr(at + 1, end - at - 1);
            // Compares the numbers as text, so no length of digits can overflow. A shorter low end
            // passes at once ("5-10"); at equal length the text order is the numeric order, so
            // "10-15" passes while "15-10" and "3-3" fail.
            if (high.front() == '0' || low.size() > high.size() || (low.size() == high.size() && low >= high))
                return false;
        }
        // Continues after the second number, so a range can carry an ending too: "1-2j" leaves
        // "j".
        at = end;
    }
    const std::string_view rest = w.substr(at);
    if (rest.empty()) return true;
    // After a leading 'x' only a plus may follow: "x3+" is a count, "x3k" is not.
    if (times) return rest == "+";
    return in(COUNT_ENDINGS, rest);
}

}  // namespace vigilor::report_words
