/*
 * Feeds pasted text to recognise_paste and checks three things together: the returned map, the
 * store of known pilots and what is printed. Text that is not valid UTF-8 is refused first; then
 * whole character links decide the result if the text holds showinfo links, and otherwise each
 * line must be a pilot name. A rejected paste gives no map and must leave the store as it was. An
 * accepted one files new pilots, stamps known ones once and returns the store's own handles. Most
 * tests go through the paste helper, which captures the printed text.
 */
#include "core/paste/recognise.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vigilor {
namespace {

// Keeps the map's own order, so expected lists must be written in that order: "Zed", "Alpha",
// "mike" comes back as "Alpha", "Zed", "mike".
std::vector<std::string> names_of(const PilotMap& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) names.push_back(entry.first);
    return names;
}

// Encodes one code point. Each branch writes the lead byte and any middle bytes, and the last
// continuation byte is shared by the longer forms. U+3000 gives E3, 80 and then 80 from the shared
// line. Surrogates are not filtered here, so the caller must keep them out if the result is to be
// valid UTF-8.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    if (c >= 0x80) out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return out;
}

// An empty result means the paste was rejected; an accepted paste that names nobody has a result
// holding an empty map.
struct Outcome {
    std::optional<PilotMap> result;
    std::string printed;
};

// GoogleTest allows one stdout capture at a time, so a test must not call this while its own
// capture is running.
Outcome paste(std::string_view text, PilotMap& store) {
    testing::internal::CaptureStdout();
    Outcome out{recognise_paste(text, store), {}};
    out.printed = testing::internal::GetCapturedStdout();
    return out;
}

// A store holding one known pilot, "Bravo", last seen long ago.
struct KnownStore {
    KnownStore() {
        Pilot bravo = new_pilot("Bravo");
        bravo.eve_id = 77;
        // Far enough in the past that a fresh stamp is strictly later, which the EXPECT_GT checks
        // rely on.
        bravo.last_seen = Timestamp{1000, 0};
        store.emplace("Bravo", make_handle(bravo));
        before = bravo;
    }
    PilotMap store;
    // Bravo as first stored, to tell an untouched record from a stamped one.
    Pilot before;
};

struct LineCase {
    const char* what;
    std::string text;
    bool accepted;
    // Not read for rejected rows, which leave it empty.
    std::vector<std::string> names;  // the accepted map
    std::string printed;
};

// Every case pastes into a store that knows Bravo. A rejected text leaves the store and Bravo
// exactly as they were; an accepted one stamps Bravo once when it names him.
TEST(RecogniseLines, Table) {
    const std::vector<LineCase> cases = {
        {"three names", "Alpha One\nBravo-Two\nCharlie D'Three", true,
         {"Alpha One", "Bravo-Two", "Charlie D'Three"}, ""},
        {"CRLF and a final LF", "Alpha One\r\nBravo\n", true, {"Alpha One", "Bravo"}, ""},
        {"empty line between", "Alpha One\n\nBravo", false, {}, "failed match on \n"},
        {"same name twice", "Alpha One\nAlpha One", false, {}, ""},
        {"known name twice", "Bravo\nAlpha One\nBravo", false, {}, ""},
        {"known name and chat", "Bravo\nWe are here\nin Jita, come!", false, {}, "failed match on in Jita, come!\n"},
        {"spaces around", "  Alpha One \t", true, {"Alpha One"}, ""},
        {"two spaces inside", "Alpha  One", false, {}, "failed match on Alpha  One\n"},
        {"full stop", ".", false, {}, "failed match on .\n"},
        {"four words", "A B C D", false, {}, "failed match on A B C D\n"},
        {"non-ASCII letter", "J\xC3\xB6rg", false, {}, "failed match on J\xC3\xB6rg\n"},
        {"non-ASCII digit", "Pilot \xD9\xA1", false, {}, "failed match on Pilot \xD9\xA1\n"},
        {"only a line break", "\n", false, {}, "failed match on \n"},
        {"free text", "hello there, how are you?", false, {},
         "failed match on hello there, how are you?\n"},
        {"Unicode spaces trimmed", "\xC2\xA0" "Alpha One\xE2\x80\x83\n\xE3\x80\x80" "Bravo\xE2\x81\x9F\xE2\x80\xA8",
         true, {"Alpha One", "Bravo"}, ""},
        {"U+FEFF is not white space", "\xEF\xBB\xBF" "Alpha", false, {},
         "failed match on \xEF\xBB\xBF" "Alpha\n"},
        {"U+0085 and U+1680 trimmed", "\xC2\x85" "Alpha\xE1\x9A\x80", true, {"Alpha"}, ""},
        {"a bare CR is not a line end", "Alpha\rBravo", false, {}, "failed match on Alpha\rBravo\n"},
        {"order follows the names", "Zed\nAlpha\nmike", true, {"Alpha", "Zed", "mike"}, ""},
        {"no lines at all", "", true, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KnownStore known;
        PilotMap& store = known.store;
        Outcome out = paste(c.text, store);
        EXPECT_EQ(out.result.has_value(), c.accepted);
        EXPECT_EQ(out.printed, c.printed);
        // Taken after the paste, so it shows whether this paste stamped him.
        const Pilot bravo = store.at("Bravo")->snapshot();
        if (!c.accepted) {
            EXPECT_EQ(names_of(store), std::vector<std::string>{"Bravo"});
            EXPECT_EQ(bravo, known.before);
            continue;
        }
        EXPECT_EQ(names_of(*out.result), c.names);
        // The map and the store must share one handle per pilot, or a later change made through
        // one would not be seen through the other.
        for (const auto& [name, handle] : *out.result) EXPECT_EQ(store.at(name), handle);
        // Bravo is there from the start and must not be counted twice. "Alpha One" and "Bravo"
        // give 1 + 2 - 1 = 2; three new names give 1 + 3 - 0 = 4.
        EXPECT_EQ(store.size(), 1 + c.names.size() - out.result->count("Bravo"));
        if (out.result->count("Bravo")) {
            // A second stamp would have pushed the first one into last_seen_old, and the original
            // time would be lost.
            EXPECT_EQ(bravo.last_seen_old, known.before.last_seen);  // stamped once
            EXPECT_GT(bravo.last_seen, known.before.last_seen);
        } else {
            EXPECT_EQ(bravo, known.before);
        }
    }
}

TEST(RecogniseLines, NewPilotsAreUnresolvedAndKnownOnesAreMarkedSeen) {
    PilotMap store;
    auto first = paste("Alpha One\nBravo", store);
    ASSERT_TRUE(first.result);
    EXPECT_EQ(store.size(), 2u);
    const Pilot before = store.at("Alpha One")->snapshot();
    // An eve_id of 0 marks a pilot whose id is not known yet, and a first sighting has no earlier
    // one to keep.
    EXPECT_EQ(before.eve_id, 0u);
    EXPECT_FALSE(before.last_seen_old);

    auto again = paste("Alpha One", store);
    ASSERT_TRUE(again.result);
    const Pilot after = store.at("Alpha One")->snapshot();
    EXPECT_EQ(after.last_seen_old, before.last_seen);
    // Not strictly greater, since two pastes in quick succession may read the same clock value.
    EXPECT_GE(after.last_seen, before.last_seen);
    // Pasting a name again hands out the existing handle instead of making a new pilot.
    EXPECT_EQ(again.result->at("Alpha One"), first.result->at("Alpha One"));
    EXPECT_EQ(store.size(), 2u);
}

// A rejected paste in between does not make the next paste's pilots look just seen.
TEST(RecogniseLines, RejectedPasteKeepsTheLastSightingForTheNextOne) {
    KnownStore known;
    EXPECT_FALSE(paste("Bravo\nWe are here\nin Jita, come!", known.store).result);  // "We are here" is a name
    EXPECT_EQ(names_of(known.store), std::vector<std::string>{"Bravo"});
    EXPECT_FALSE(paste("Bravo\nBravo", known.store).result);
    ASSERT_TRUE(paste("Bravo\nWe", known.store).result);
    // Had either rejected paste stamped Bravo, its time would stand here instead of the original
    // one.
    EXPECT_EQ(known.store.at("Bravo")->snapshot().last_seen_old, known.before.last_seen);
}

// There is no accepted field because each row is expected to be accepted, even those that yield no
// pilots.
struct LinkCase {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, uint64_t>> pilots;  // name and eve_id, in map order
};

TEST(RecogniseLinks, Table) {
    // Types and ids are treated differently when they cannot be read: a type that is too large or
    // not in ASCII digits drops the link, while such an id keeps the pilot with eve_id 0, to be
    // resolved like a new name. Leading zeros do not change a type, so 01377 is still a character.
    const std::vector<LinkCase> cases = {
        {"chat line with two links",
         "[ 2024.01.02 10:00:00 ] Speaker > <url=showinfo:1377//901>Alpha One</url> and "
         "<url=showinfo:1378//902>Bravo</url>",
         {{"Alpha One", 901}, {"Bravo", 902}}},
        {"only a solar system", "<url=showinfo:5//30000142>Jita</url>", {}},
        {"type 5 with leading zeros", "<url=showinfo:0005//1>Jita</url>", {}},
        {"character type with leading zeros", "<url=showinfo:01377//1>Alpha</url>", {{"Alpha", 1}}},
        {"id of 21 digits", "<url=showinfo:1377//123456789012345678901>Alpha</url>", {{"Alpha", 0}}},
        {"largest id", "<url=showinfo:1377//18446744073709551615>Alpha</url>",
         {{"Alpha", 18446744073709551615ull}}},
        {"type beyond 32 bits is skipped", "<url=showinfo:99999999999//7>Alpha</url>", {}},
        {"type in Arabic-Indic digits is skipped", "<url=showinfo:\xD9\xA5//7>Alpha</url>", {}},
        {"id in Arabic-Indic digits reads as 0", "<url=showinfo:1377//\xD9\xA9\xD9\xA0>Alpha</url>",
         {{"Alpha", 0}}},
        {"name kept untrimmed", "<url=showinfo:1377//9> Odd  name! </url>", {{" Odd  name! ", 9}}},
        {"shortest name", "<url=showinfo:1377//2>A</url>B</url>", {{"A", 2}}},
        {"other lines ignored", "junk line.\n<url=showinfo:1377//9>Alpha</url>\nmore junk!", {{"Alpha", 9}}},
        {"first id wins for a repeated new name",
         "<url=showinfo:1377//8>Alpha</url><url=showinfo:1377//9>Alpha</url>", {{"Alpha", 8}}},
        {"pilot among a corporation, an alliance and a system",
         "<url=showinfo:2//98000001>Wolves Inc</url> of <url=showinfo:16159//99000001>Pack Alliance</url>: "
         "<url=showinfo:1379//903>Charlie</url> in <url=showinfo:5//30000142>Jita</url>",
         {{"Charlie", 903}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PilotMap store;
        Outcome out = paste(c.text, store);
        ASSERT_TRUE(out.result);
        // Nothing is printed even with junk around the links: once links are found, the other text
        // is not judged as names.
        EXPECT_EQ(out.printed, "");
        std::vector<std::pair<std::string, uint64_t>> got;
        for (const auto& [name, handle] : *out.result) got.emplace_back(name, handle->read()->eve_id);
        EXPECT_EQ(got, c.pilots);
        // The store began empty, so a skipped link that still filed something would show here.
        EXPECT_EQ(store.size(), c.pilots.size());
    }
}

// Only the game's character types make pilots: every other showinfo link names a thing.
TEST(RecogniseLinks, OnlyCharacterTypesMakePilots) {
    // Types 1373 to 1386 and the lone 34574 make 15 in all; the list of things below includes the
    // neighbours on both sides of each.
    std::vector<int> characters;
    for (int type = 1373; type <= 1386; ++type) characters.push_back(type);
    characters.push_back(34574);
    for (int type : characters) {
        SCOPED_TRACE(type);
        PilotMap store;
        auto out = paste("<url=showinfo:" + std::to_string(type) + "//4242>Alpha</url>", store);
        ASSERT_TRUE(out.result);
        ASSERT_EQ(out.result->size(), 1u);
        EXPECT_EQ(out.result->at("Alpha")->read()->eve_id, 4242u);
    }
    const std::vector<std::pair<int, const char*>> things = {
        {2, "corporation"},       {16159, "alliance"},     {5, "solar system"},  {3, "region"},
        {1529, "station"},        {35832, "structure"},    {587, "item"},        {1372, "below the first character type"},
        {1387, "above the last"}, {34573, "beside 34574"}, {34575, "beside 34574"}, {0, "zero"},
    };
    for (const auto& [type, what] : things) {
        SCOPED_TRACE(what);
        // The first link borrows the name of a known pilot, so a corporation or ship called Bravo
        // must not stamp him.
        KnownStore known;
        auto out = paste("<url=showinfo:" + std::to_string(type) + "//98000001>Bravo</url> and "
                         "<url=showinfo:" + std::to_string(type) + "//98000002>Wolves Inc</url>",
                         known.store);
        ASSERT_TRUE(out.result);
        // Accepted but empty: a showinfo link to a thing still counts as a link, so the text does
        // not fall back to being read as lines.
        EXPECT_TRUE(out.result->empty());
        EXPECT_EQ(names_of(known.store), std::vector<std::string>{"Bravo"});
        EXPECT_EQ(known.store.at("Bravo")->snapshot(), known.before);
    }
}

TEST(RecogniseLinks, KnownPilotKeepsItsIdAndIsMarkedSeenOncePerPaste) {
    KnownStore known;
    auto out = paste("<url=showinfo:1377//5000>Bravo</url> says hi to <url=showinfo:1377//5000>Bravo</url>",
                     known.store);
    ASSERT_TRUE(out.result);
    const Pilot after = known.store.at("Bravo")->snapshot();
    // The link says 5000, but an id already in the store wins over the one in the paste.
    EXPECT_EQ(after.eve_id, 77u);
    EXPECT_EQ(after.last_seen_old, known.before.last_seen);  // the old sighting moved once
    EXPECT_GT(after.last_seen, known.before.last_seen);
}

TEST(RecogniseLinks, LinkBrokenByLineBreakFallsBackToLines) {
    PilotMap store;
    auto out = paste("<url=showinfo:1377//2>A\nB</url>", store);
    EXPECT_FALSE(out.result);
    // A link has to close on its own line. Both halves are then tried as names, and both are
    // reported, so reading does not stop at the first bad line.
    EXPECT_EQ(out.printed, "failed match on <url=showinfo:1377//2>A\nfailed match on B</url>\n");
    EXPECT_TRUE(store.empty());
}

TEST(RecognisePaste, InvalidUtf8IsRejectedWithoutTouchingTheStore) {
    // In order: a byte that never occurs in UTF-8, an encoded surrogate, an overlong slash, a
    // sequence cut short, a code point above U+10FFFF, and a bad byte inside a link that is
    // otherwise whole.
    for (std::string text : {std::string("Alpha\xFF"), std::string("\xED\xA0\x80"), std::string("\xC0\xAF"),
                             std::string("Bravo\n\xE2\x82"), std::string("\xF4\x90\x80\x80"),
                             std::string("<url=showinfo:1377//2>A\xFE</url>")}) {
        PilotMap store;
        store.emplace("Bravo", make_handle(new_pilot("Bravo")));
        const Pilot before = store.at("Bravo")->snapshot();
        auto out = paste(text, store);
        EXPECT_FALSE(out.result);
        // Only this one message is printed, so the encoding is checked before any line or link is
        // tried. The "Bravo" line ahead of the cut sequence must not stamp him either.
        EXPECT_EQ(out.printed, "rejected paste: not valid UTF-8\n");
        EXPECT_EQ(store.size(), 1u);
        EXPECT_EQ(store.at("Bravo")->snapshot(), before);
    }
}

TEST(RecognisePaste, IndexFollowsTheStore) {
    PilotMap store;
    store.emplace("Bravo", make_handle(new_pilot("Bravo")));
    // Starts empty although the store already holds Bravo, so the first call has to pick him up.
    StoreIndex index;
    // One capture spans all four calls below, which is why they use recognise_paste directly and
    // not the paste helper.
    testing::internal::CaptureStdout();
    auto first = recognise_paste("Alpha\nBravo", store, index);  // Alpha becomes the first entry
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("Bravo"), store.at("Bravo"));
    EXPECT_EQ(first->at("Alpha"), store.at("Alpha"));

    store.emplace("Aaron", make_handle(new_pilot("Aaron")));  // behind the index's back
    // The index now lacks Aaron and was last used with another map object; the next call has to
    // bring it in line with moved.
    PilotMap moved = std::move(store);
    auto second = recognise_paste("<url=showinfo:1377//2>Aaron</url><url=showinfo:1377//3>Alpha</url>", moved, index);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->at("Aaron"), moved.at("Aaron"));
    EXPECT_EQ(second->at("Alpha"), first->at("Alpha"));
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_EQ(index.size(), 3u);

    // Zulu and Aaron are good names ahead of the bad line. Zulu must be left in neither the store
    // nor the index, or the two would disagree at the next paste.
    auto rejected = recognise_paste("Zulu\nAaron\nnot.valid", moved, index);
    EXPECT_FALSE(rejected);
    EXPECT_EQ(moved.size(), 3u);  // a rejected text files nothing
    EXPECT_EQ(index.size(), 3u);
    auto third = recognise_paste("Zulu\nAaron", moved, index);
    ASSERT_TRUE(third);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed match on not.valid\n");
    EXPECT_EQ(third->at("Zulu"), moved.at("Zulu"));
    EXPECT_EQ(moved.size(), 4u);
    EXPECT_EQ(index.size(), 4u);
}

TEST(RecognisePaste, HundredThousandLines) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "Pilot " + std::to_string(i) + "\r\n";
    PilotMap store;
    auto out = paste(text, store);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->size(), 100000u);

    // One bad line at the very end rejects the whole text, after 100000 good ones have been read.
    text += "not. a name\n";
    auto bad = paste(text, store);
    EXPECT_FALSE(bad.result);
    EXPECT_EQ(bad.printed, "failed match on not. a name\n");
    EXPECT_EQ(store.size(), 100000u);
}

TEST(RecognisePaste, TenMegabyteLines) {
    const std::string big(10'000'000, 'a');
    PilotMap store;
    auto name = paste(big, store);
    // There is no upper limit on the length of a name.
    ASSERT_TRUE(name.result);
    EXPECT_EQ(name.result->begin()->first.size(), big.size());

    auto rejected = paste(big + ".", store);
    EXPECT_FALSE(rejected.result);
    // The message is the fixed text plus the whole line: 10,000,000 letters and the full stop.
    EXPECT_EQ(rejected.printed.size(), std::string_view("failed match on \n").size() + big.size() + 1);

    auto link = paste("<url=showinfo:1377//2>" + big + "</url>", store);
    ASSERT_TRUE(link.result);
    EXPECT_EQ(link.result->begin()->first, big);

    // Link openings with no closing tag after them: each would scan to the end of the line.
    std::string openings = "</url>";
    while (openings.size() < 10'000'000) openings += "<url=showinfo:1377//2>x ";
    // The only closing tag comes before the first opening, so a check that the text merely
    // contains one would not spare the repeated scans.
    auto none = paste(openings, store);
    EXPECT_FALSE(none.result);
    // One less than the text, because each opening ends in a space and the last of these is
    // trimmed from the line.
    EXPECT_EQ(none.printed.size(), std::string_view("failed match on \n").size() + openings.size() - 1);
}

TEST(RecognisePaste, TenThousandLinks) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "<url=showinfo:1377//" + std::to_string(1000 + i) + ">Pilot " + std::to_string(i) + "</url> ";
    PilotMap store;
    auto out = paste(text, store);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->size(), 10000u);
    // Ids start at 1000, so pilot 42 must carry 1042; a link paired with its neighbour's id would
    // fail here.
    EXPECT_EQ(out.result->at("Pilot 42")->read()->eve_id, 1042u);
}

TEST(RecognisePaste, JunkNeverBreaksTheStore) {
    // A fixed seed makes each run use the same junk, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::string junk;
        // Even rounds build valid text to get past the encoding check; odd rounds are raw bytes,
        // and 20000 of them are as good as certain to be invalid.
        const bool valid = round % 2 == 0;
        for (int i = 0; i < 20000; ++i) {
            if (!valid) {
                junk.push_back(static_cast<char>(random() & 0xFF));
                continue;
            }
            // Valid UTF-8 from a mix of ASCII, markup pieces and arbitrary code points.
            switch (random() % 4) {
                case 0: junk.push_back(static_cast<char>(random() % 128)); break;
                case 1: junk += "<url=showinfo:"; break;
                case 2: junk += "</url>"; break;
                default: {
                    char32_t cp = random() % 0x110000;
                    // Surrogates cannot be encoded in valid UTF-8, so they become U+3000, a space
                    // that the trimming has to handle.
                    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x3000;
                    junk += utf8(cp);
                }
            }
        }
        PilotMap store;
        auto out = paste(junk, store);
        if (!valid) {
            EXPECT_EQ(out.printed, "rejected paste: not valid UTF-8\n");
        }
        // Valid junk may be accepted or rejected; what must hold is that each returned pilot is in
        // the store under the same handle.
        if (out.result) {
            for (const auto& [name, handle] : *out.result) EXPECT_EQ(store.at(name), handle);
        }
    }
}

}  // namespace
}  // namespace vigilor
