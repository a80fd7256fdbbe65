/*
 * Checks the order of pilots for each sort key and direction, the comparison of two pilots, and
 * the lower-case mapping for text beyond ASCII. Table rows describe pilots, board_of turns them
 * into handles, and sorted_names sorts a copy and reads the names back. Every row is sorted in
 * direction 0 and in two nonzero directions, which must agree with each other.
 */
#include "core/view/threatsort.hpp"

#include <gtest/gtest.h>

#include "support/board_fixture.hpp"

#include <functional>

#include "core/records/unicode_text.hpp"

namespace vigilor {
namespace {

using testing::board_of;

// The edit may be left out: an empty function tests false and is skipped, leaving a pilot with
// nothing but a name, which the rows use for absent values.
Pilot named(std::string name, std::function<void(Pilot&)> edit = {}) {
    Pilot p;
    p.name = std::move(name);
    if (edit) edit(p);
    return p;
}

// The list is taken by value, so each call starts from the caller's order and not from the result
// of an earlier sort.
std::vector<std::string> sorted_names(std::vector<PilotHandle> list, uint8_t key, uint8_t direction) {
    sort_pilots(list, key, direction);
    std::vector<std::string> names;
    for (const auto& h : list) names.push_back(h->read()->name);
    return names;
}

using Names = std::vector<std::string>;

// Ascending is the result for direction 0, descending for any other value. The two are not always
// mirror images, because pilots that tie stay in name order both ways.
struct OrderCase {
    const char* what;
    std::vector<Pilot> pilots;
    uint8_t key;
    Names ascending;
    Names descending;
};

TEST(ThreatSort, Table) {
    // In the losses row, a has 0 and b has none, so they tie and descending gives c, a, b. Kills
    // differ: none ranks below 0. For Seen, b counts by its older stamp of 100 s and 5 ns, just
    // after c at 100 s and 4 ns. Bytes compare unsigned, so a name starting with 0xC3 follows Zed
    // instead of leading the list.
    const std::vector<OrderCase> cases = {
        {"names ignore case", {named("bob"), named("Alice"), named("carl")}, 0,
         {"Alice", "bob", "carl"}, {"carl", "bob", "Alice"}},
        {"names equal but for case keep byte order", {named("bob"), named("Bob")}, 0,
         {"Bob", "bob"}, {"Bob", "bob"}},
        {"prefix first, bytes unsigned", {named("Ab"), named("a"), named("\xC3\x89mile"), named("Zed")}, 0,
         {"a", "Ab", "Zed", "\xC3\x89mile"}, {"\xC3\x89mile", "Zed", "Ab", "a"}},
        {"no kills below zero kills",
         {named("a", [](Pilot& p) { p.kills = 3; }), named("b", [](Pilot& p) { p.kills = 0; }), named("c")}, 2,
         {"c", "b", "a"}, {"a", "b", "c"}},
        {"no losses ties with zero losses",
         {named("a", [](Pilot& p) { p.losses = 0; }), named("b"), named("c", [](Pilot& p) { p.losses = 1; })}, 3,
         {"a", "b", "c"}, {"c", "a", "b"}},
        {"danger ratio, absent as zero",
         {named("a"), named("b", [](Pilot& p) { p.danger_ratio = 90; }), named("c", [](Pilot& p) { p.danger_ratio = 0; }),
          named("d", [](Pilot& p) { p.danger_ratio = 40; })}, 1,
         {"a", "c", "d", "b"}, {"b", "d", "a", "c"}},
        {"seen: the older stamp when seen twice",
         {named("a", [](Pilot& p) { p.last_seen = {300, 0}; }),
          named("b", [](Pilot& p) { p.last_seen = {900, 0}; p.last_seen_old = Timestamp{100, 5}; }),
          named("c", [](Pilot& p) { p.last_seen = {100, 4}; })}, 4,
         {"c", "b", "a"}, {"a", "b", "c"}},
        {"corporation groups in name order",
         {named("a", [](Pilot& p) { p.corp_id = 7; }), named("b"), named("c", [](Pilot& p) { p.corp_id = 3; }),
          named("d", [](Pilot& p) { p.corp_id = 7; }), named("e")}, 5,
         {"b", "e", "c", "a", "d"}, {"a", "d", "c", "b", "e"}},
        {"alliance id", {named("a", [](Pilot& p) { p.alliance_id = 9; }), named("b")}, 6,
         {"b", "a"}, {"a", "b"}},
        {"unknown key keeps name order", {named("b"), named("a")}, 9, {"a", "b"}, {"a", "b"}},
        {"one pilot", {named("solo")}, 0, {"solo"}, {"solo"}},
        {"no pilots", {}, 2, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = board_of(c.pilots);
        EXPECT_EQ(sorted_names(list, c.key, 0), c.ascending);
        EXPECT_EQ(sorted_names(list, c.key, 1), c.descending);
        // Direction is not limited to 0 and 1: 200 must sort as 1 does.
        EXPECT_EQ(sorted_names(list, c.key, 200), c.descending);
    }
}

TEST(ThreatSort, ComparePilotsAgreesWithTheSort) {
    auto a = make_handle(named("a", [](Pilot& p) { p.kills = 1; }));
    auto b = make_handle(named("b"));
    EXPECT_EQ(compare_pilots(a, b, 2, 0), std::strong_ordering::greater);
    EXPECT_EQ(compare_pilots(a, b, 2, 1), std::strong_ordering::less);
    // Neither pilot has losses, so the result is equal although the names differ: the name order
    // among ties comes from the sort, not from this comparison.
    EXPECT_EQ(compare_pilots(a, b, 3, 1), std::strong_ordering::equal);
    EXPECT_EQ(compare_pilots(a, a, 0, 0), std::strong_ordering::equal);  // one handle twice
}

TEST(ThreatSort, LowerCaseMapping) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC xyz-'09", "abc xyz-'09"},
        {"\xC3\x80" "B\xC3\x9F", "\xC3\xA0" "b\xC3\x9F"},                         // À stays a letter, ß unchanged
        {"\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"},                 // ЖУК
        {"\xC4\xB0", "i\xCC\x87"},                                                // İ
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final sigma
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                 // ΣΑ: not final
        {"\xCE\xA3", "\xCF\x83"},                                                 // Σ alone
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lower_case(in), out) << in;
}

}  // namespace
}  // namespace vigilor
