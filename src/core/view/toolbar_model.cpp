/*
 * Prepares what the toolbar and its popups show: counts with their colours, the departures, the
 * switches and the help for an empty table. The label functions build fresh texts from the counts
 * or paste memory they are given. The switch tables instead tie a label to a Configuration member,
 * so one loop over a table can draw and change every setting in it. Channel names are converted
 * both ways between one line of text and a list.
 */
#include "core/view/toolbar_model.hpp"

#include "core/records/text.hpp"
#include "core/view/cells.hpp"

namespace vigilor {

std::array<ToolbarLabel, 4> toolbar_counts(const TableCounts& counts) {
    const uint64_t hidden = counts.ignored;
    // The total of 240 appears in both forms: "12 of 240 shown" when shown holds 12, "240
    // rendered" when it is empty. A shown count of 0 still counts as filtered.
    return {{
        {counts.shown ? "\u2022 " + std::to_string(*counts.shown) + " of " + std::to_string(counts.rendered) + " shown "
                      : "\u2022 " + std::to_string(counts.rendered) + " rendered ",
         colours::light_blue},
        {"\u2716  " + std::to_string(hidden) + " ignored", hidden != 0 ? colours::orange : colours::light_yellow},
        {"\u2714 " + std::to_string(counts.known) + " known ", colours::light_blue},
        {"\u2795 " + std::to_string(counts.standings) + " standings", colours::light_yellow},
    }};
}

std::optional<std::array<ToolbarLabel, 2>> arrival_counts(const PasteMemory& memory) {
    // Without a comparison there is no label at all; after one, both appear even when they read 0.
    if (!memory.compared) return std::nullopt;
    return std::array<ToolbarLabel, 2>{{
        {"\u25B2 " + std::to_string(memory.arrived.size()) + " arrived", colours::arrival},
        {"\u25BC " + std::to_string(memory.departed.size()) + " left", colours::light_grey},
    }};
}

std::vector<ToolbarLabel> departure_lines(const PasteMemory& memory) {
    std::vector<ToolbarLabel> lines;
    lines.reserve(memory.departed.size());
    for (const PilotHandle& pilot : memory.departed) {
        // The guard lives for one pass of the loop, so each pilot is unlocked before the next is
        // locked. A pilot without a danger ratio gets the colour of 0.
        auto p = pilot->read();
        lines.push_back({"\t" + p->name + "\t", danger_colour(p->danger_ratio.value_or(0))});
    }
    return lines;
}

const std::array<SettingSwitch, 10>& column_switches() {
    // Built once and static, so the returned reference stays valid. These are the same ten members
    // that present_columns reads; a new optional column needs an entry in both places.
    static const std::array<SettingSwitch, 10> SWITCHES = {{
        {"State\t", &Configuration::column_state},
        {"Efficiency\t", &Configuration::column_efficiency},
        {"Kills\t", &Configuration::column_kills},
        {"Losses\t", &Configuration::column_losses},
        {"Ships\t", &Configuration::column_ships},
        {"Gang\t", &Configuration::column_gang},
        {"Last Seen\t", &Configuration::column_seen},
        {"Corporation\t", &Configuration::column_corp},
        {"Alliance\t", &Configuration::column_alliance},
        {"Faction\t", &Configuration::column_faction},
    }};
    return SWITCHES;
}

const std::array<SettingSwitch, 6>& config_switches() {
    static const std::array<SettingSwitch, 6> SWITCHES = {{
        {"Enable multi-threading for api requests.\t", &Configuration::multi_threaded},
        {"Transparent Window", &Configuration::transparent},
        {"Show ignored standings.", &Configuration::show_ignored},
        {"Use tickers.", &Configuration::use_ticker_names},
        {"arrivals first", &Configuration::arrivals_first},
        {"Show the Local at a glance.", &Configuration::show_local_strip},
    }};
    return SWITCHES;
}

std::vector<std::string_view> empty_table_help(bool watching) {
    if (watching)
        return {"Copy the member list of Local in the game (Ctrl+A, Ctrl+C):",
                "the clipboard is watched, so the table fills by itself."};
    return {"Copy the member list of Local in the game (Ctrl+A, Ctrl+C), then press Ctrl+V here.",
            "To skip the Ctrl+V, tick \"Watch the clipboard\" in \U0001F6E0 Config."};
}

bool flip_on_top(Configuration& config) {
    config.on_top = !config.on_top;
    return config.on_top;
}

std::vector<std::string> split_channel_names(std::string_view text) {
    std::vector<std::string> names;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma, find gives npos and substr takes the whole rest, so the last
        // name needs no comma after it. "a, ,b," yields "a" and "b": the blank piece and the empty
        // end are dropped.
        const std::string_view name = trim(text.substr(0, comma));
        if (!name.empty()) names.emplace_back(name);
        if (comma == std::string_view::npos) break;
        // Must come after the npos check, since npos + 1 wraps to 0 and the loop would never end.
        text.remove_prefix(comma + 1);
    }
    return names;
}

// Splitting the result gives the same list back as long as no name is empty, contains a comma or
// has spaces around it.
std::string join_channel_names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace vigilor
