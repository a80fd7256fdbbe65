#pragma once
// What each cell of the pilot table shows, computed from a pilot without any drawing:
// texts, colours, marks with their tooltips, menu contents and links.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/colour.hpp"
#include "core/records/faction.hpp"
#include "core/records/pilot.hpp"
#include "core/records/standings.hpp"
#include "core/records/timestamp.hpp"

namespace vigilor {

namespace colours {
inline constexpr Colour green{0, 255, 0};
inline constexpr Colour light_green{144, 238, 144};
inline constexpr Colour light_blue{173, 216, 230};
inline constexpr Colour light_yellow{255, 255, 224};
inline constexpr Colour yellow{255, 255, 0};
inline constexpr Colour orange{255, 165, 0};
inline constexpr Colour light_red{255, 128, 128};
inline constexpr Colour red{255, 0, 0};
inline constexpr Colour light_grey{220, 220, 220};
inline constexpr Colour header_grey{160, 160, 160};
inline constexpr Colour white{255, 255, 255};
inline constexpr Colour purple{146, 52, 228};
inline constexpr Colour arrival{64, 224, 208};  // the arrived mark and count
inline constexpr Colour violet{200, 150, 255};
}  // namespace colours

// Addresses opened from the window.
std::string_view zkill_site();
std::string_view project_page();
std::string_view community_invite();
std::string_view tools_page();

// The colour of a row's name and Eff text, from the pilot's danger ratio.
Colour danger_colour(uint8_t danger);
std::string efficiency_text(uint8_t danger);  // "37%"
std::string gang_text(uint64_t gang_size, uint8_t gang_ratio);  // "4 (35% alone)"; a ratio above 100 reads as 100
// "1 minutes ago": integer division by the unit, always the plural word.
std::string age_text(uint64_t age_seconds);
// The age of the sighting before the latest paste (or the latest one); a sighting after
// `now` reads as 0 seconds.
std::string seen_text(const Pilot& pilot, Timestamp now);
// The first moment after `now` at which seen_text reads otherwise: the next whole unit of the
// age it shows (a second, a minute, an hour, a day or a week).
Timestamp seen_text_until(const Pilot& pilot, Timestamp now);

// Values computed once per row, before its cells are drawn.
struct RowValues {
    uint64_t kills = 0;
    uint64_t losses = 0;
    uint8_t danger = 0;
    StandingsSummary summary;
    bool ignored = false;
    Colour colour;
};
RowValues row_values(const Pilot& pilot);

// A tooltip body: text drawn over the tooltip fill, outlined in the frame colour.
struct Tooltip {
    std::string text;
    Colour frame;
    Colour text_colour;
    bool operator==(const Tooltip&) const = default;
};

// One mark of the State cell (or the cyno mark of the Pilot cell).
struct Mark {
    std::string text;
    Colour colour;
    bool strong = false;
    Tooltip tooltip;
    std::optional<StandingKind> menu;  // the standings menu opened by a right click
    bool operator==(const Mark&) const = default;
};

// The State cell's marks, left to right: sync, personal, corporation, alliance, ignored, and
// last the arrived mark when the pilot came with the latest paste.
std::vector<Mark> state_marks(const Pilot& pilot, const StandingsSummary& summary, bool arrived = false);

// The same marks' texts and weights alone, without allocating (for measuring every row).
struct MarkFace {
    std::string_view text;
    bool strong = false;
};
struct MarkFaces {
    std::array<MarkFace, 6> items;
    size_t count = 0;
};
MarkFaces state_mark_faces(const Pilot& pilot, const StandingsSummary& summary, bool arrived = false);
Mark cyno_mark();
Mark arrived_mark();

// zKillboard's labels as short marks beside the pilot's name, in this order.
enum class LabelKind : uint8_t { Fc, Bait, Gank, Awox, Cyno };
struct LabelMarks {
    std::array<LabelKind, 5> items;
    size_t count = 0;
};
LabelMarks label_marks(const Pilot& pilot);
std::string label_text(const Pilot& pilot, LabelKind kind);  // "FC", "BAIT", "CYNO×3"
Colour label_colour(LabelKind kind);
// What the label counts and over which time, with its tab padding.
std::string label_tooltip(const Pilot& pilot, LabelKind kind);
// Where space is short the marks collapse into one: the first one's text and "+" the others'
// count ("FC+2"), in the first one's colour; a lone mark stays as it is.
std::string collapsed_label_text(const Pilot& pilot, const LabelMarks& marks);

// Security status as the game writes it ("-2.3", "5.0") and in the game's colours, from
// red at -10 to blue at 5.
std::string security_text(double status);
Colour security_colour(double status);
// The pilot's tooltip; none while the security status is not known.
std::optional<Tooltip> pilot_tooltip(const Pilot& pilot);

// The standings menu of one kind for this pilot.
struct MenuModel {
    bool empty = false;          // nothing at all is drawn (alliance menu without a name)
    std::string title;
    StandingLevel current = StandingLevel::None;
    bool ignored = false;
    std::string_view checkbox;   // "Ignore Pilot", ...
};
MenuModel standings_menu(StandingKind kind, const Pilot& pilot, const StandingsSummary& summary);

// What a menu asks for; applied after the row's cells are drawn, still under the row's lock.
struct StandingChoice {
    StandingKind kind = StandingKind::Personal;
    std::optional<StandingLevel> level;  // a level picked
    std::optional<bool> ignore;          // the check box changed to this value
};
void apply_choice(Standings& standings, Pilot& pilot, const StandingChoice& choice);

// Corp and Alliance cells: one form of the name as label, the other in the tooltip.
struct NameCell {
    std::string label;
    std::string tooltip;  // "\t" + other form + "\t"
    Colour colour;
    std::string link;
};
NameCell corp_cell(const Pilot& pilot, bool use_ticker_names);
NameCell alliance_cell(const Pilot& pilot, bool use_ticker_names);
// The labels alone, viewing the pilot's texts (empty when absent).
std::string_view corp_label(const Pilot& pilot, bool use_ticker_names);
std::string_view alliance_label(const Pilot& pilot, bool use_ticker_names);
// A pilot named with a group's ticker, as the intel list and the map write it: "Alpha One [RDA]";
// the name alone without a ticker (or an empty one).
std::string name_with_ticker(std::string_view name, const std::optional<std::string>& ticker);

// The Faction cell: the militia's short code in the faction's colour, strong, with the
// faction's name as tooltip; none for a pilot in no militia or not known yet.
std::optional<Mark> faction_mark(const Pilot& pilot, const FactionNames& names);

// The Pilot cell's link; none while the character id is unknown (0).
std::optional<std::string> pilot_link(const Pilot& pilot);

// Last Ships: the first ship's name and the tooltip's lines; none when the list is empty.
inline constexpr std::string_view SHIPS_HEADING = "\tRecent Ships\t";
inline constexpr std::string_view SHIPS_90_DAYS_HEADING = "\tLast 90 days on zKill\t";
struct ShipsCell {
    std::string label;
    std::vector<std::string> lines;  // "\t> Rifter\t"
    std::vector<std::string> lines_90_days;  // "\t> Rifter (12 times)\t"
};
std::optional<ShipsCell> ships_cell(const Pilot& pilot);

}  // namespace vigilor
