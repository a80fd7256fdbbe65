// The toolbar row: About, the column menu, the configuration popup, on-top, clear, counts.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "core/board/autosave.hpp"
#include "core/board/board.hpp"
#include "core/view/cells.hpp"
#include "core/store/save_state.hpp"
#include "core/view/toolbar_model.hpp"
#include "palette.hpp"
#include "view.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

// A button in `colour`, or in the default text colour without one.
bool button(const ViewContext& view, std::string_view text, std::optional<Colour> colour = std::nullopt) {
    // The copy gives ImGui the terminated string it needs, which a string_view does not promise.
    // record must follow the button directly, as it reads the rectangle of the last item.
    const std::string label(text);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(*colour));
    const bool clicked = ImGui::Button(label.c_str());
    if (colour) ImGui::PopStyleColor();
    widgets::record(view, "toolbar:" + label);
    return clicked;
}

// A button that opens its drop-down popup below itself, or closes it when it is open.
// The popup closes on the press outside it, so whether it was open is taken at that press.
bool toggle_button(const ViewContext& view, std::string_view text, const char* popup) {
    // A button reports its click on release, when the press has already closed the popup, so
    // asking IsPopupOpen at that point could not tell the two cases apart. Open at the press
    // stores true, and a click leaves the popup shut; closed at the press stores false, and a
    // click opens it.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Offset by one so that the flag does not share a key with the popup's own id.
    const ImGuiID was_open = ImGui::GetID(popup) + 1;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) storage->SetBool(was_open, ImGui::IsPopupOpen(popup));
    const bool clicked = button(view, text, palette::light_green);
    if (clicked && !storage->GetBool(was_open)) ImGui::OpenPopup(popup);
    // Reads the button's rectangle, so no other item may come between. It is set every frame,
    // which keeps an open popup attached to its button; BeginPopup discards the position when the
    // popup is closed.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
    // When this returns true the caller must call ImGui::EndPopup, and when it returns false it
    // must not.
    return widgets::begin_navy_popup(view, popup);
}

// Takes any range of SettingSwitch. Each entry holds a pointer to a bool member of Configuration,
// so the checkbox writes straight into the setting and there is no separate step to apply it.
void switches(const ViewContext& view, Configuration& config, const auto& list) {
    for (const SettingSwitch& s : list) {
        const std::string text(s.label);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(palette::light_blue));
        ImGui::Checkbox(text.c_str(), &(config.*s.setting));
        ImGui::PopStyleColor();
        widgets::record(view, "switch:" + text);
    }
}

void column_menu(ThreatBoard& board, const ViewContext& view) {
    if (!toggle_button(view, COLUMNS_BUTTON, "columns")) return;
    widgets::menu_title(view, COLUMNS_TITLE);
    ImGui::Separator();
    switches(view, board.configuration, column_switches());
    ImGui::EndPopup();
}

// The clipboard switch (disabled, saying why, where the clipboard cannot be watched), the
// alert's sound and who sets the alert off.
void clipboard_and_alerts(Configuration& config, const ViewContext& view) {
    const std::string watch(WATCH_CLIPBOARD_SWITCH);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(palette::light_blue));
    ImGui::BeginDisabled(view.clipboard_unavailable.has_value());
    // A copy is shown, so an unavailable clipboard displays as off without touching the setting.
    // With watch_clipboard true and a reason present, the box is empty and disabled, and the
    // setting stays true.
    bool shown = config.watch_clipboard && !view.clipboard_unavailable;
    if (ImGui::Checkbox(watch.c_str(), &shown)) config.watch_clipboard = shown;
    ImGui::EndDisabled();
    ImGui::PopStyleColor();
    widgets::record(view, "switch:" + watch);
    const std::string why = view.clipboard_unavailable ? "\tUnavailable: " + *view.clipboard_unavailable + "\t"
                                                       : std::string(WATCH_CLIPBOARD_TIP);
    // Belongs to the checkbox: nothing since then has submitted an item, and begin_tooltip also
    // accepts hovering a disabled one.
    widgets::tooltip(view, Tooltip{why, palette::light_blue, palette::white});
    switches(view, config, std::array<SettingSwitch, 1>{{{ALERT_SOUND_SWITCH, &Configuration::sound_alerts}}});

    widgets::label(ALERT_ON_LABEL, palette::light_blue);
    for (const AlertChoice& choice : ALERT_CHOICES) {
        const std::string text(choice.label);
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(palette::light_blue));
        // Only the button whose value equals the setting is marked, so choosing one clears the
        // others without further state.
        if (ImGui::RadioButton(text.c_str(), config.alert_on == choice.value)) config.alert_on = choice.value;
        ImGui::PopStyleColor();
        widgets::record(view, "alert-on:" + text);
    }
}

// A one-line text setting: edited in a buffer of its own, written to the setting when the
// field is left or Enter is pressed (so a folder is not tried at every key).
bool text_setting(const ViewContext& view, const char* id, std::string_view hint, std::string& edit) {
    // The buffer is zeroed and at most 1023 bytes are copied, so the text is always terminated.
    // That is also the longest text the field can hold.
    std::array<char, 1024> buffer{};
    edit.copy(buffer.data(), buffer.size() - 1);
    ImGui::SetNextItemWidth(widgets::text_width("M") * 28.0f);
    const std::string hint_text(hint);
    const bool entered = ImGui::InputTextWithHint(id, hint_text.c_str(), buffer.data(), buffer.size(),
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    // The buffer lives only for this call, so what has been typed must go back into edit every
    // frame, whether or not it is committed.
    edit = buffer.data();
    widgets::record(view, std::string("field:") + id);
    // Asks about the last item, so no widget may be added after the input field. True tells the
    // caller to move edit into the setting.
    return entered || ImGui::IsItemDeactivatedAfterEdit();
}

// Where the chat logs are read from and how fresh they are, or why none are read.
void intel_source(const ViewContext& view) {
    // An unset std::function throws when called, so the hook is tested first.
    if (!view.intel_status) return;
    const chatlogs::IntelFeedStatus status = view.intel_status();
    if (!status.on) return;
    for (const auto& folder : status.folders) {
        std::string line = "\tReading " + folder.path.string() + "\t";
        widgets::label(line, palette::light_grey);
        widgets::record(view, "intel:folder");
        const std::string age = folder.newest_write
            ? "\tnewest log written " + chatlogs::describe_age(std::chrono::system_clock::now() - *folder.newest_write) + "\t"
            : std::string("\tno log in it yet\t");
        widgets::label(age, palette::light_grey);
    }
    if (!status.problem.empty()) {
        // The width is measured in letters so that it follows the font: an M of 10 pixels wraps at
        // 400. Without it a long message would stretch the popup.
        ImGui::PushTextWrapPos(widgets::text_width("M") * 40.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(palette::light_red));
        ImGui::TextUnformatted(status.problem.c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        widgets::record(view, "intel:problem");
    }
}

// Reading the intel channels: the switch, the list panel, the alert's distance, the folder
// and the channels, and where the logs are read from.
void intel_settings(Configuration& config, const ViewContext& view) {
    SettingsEdits& edits = view.settings_edits;
    const std::string channels_value = join_channel_names(config.intel_channels);
    // Typing changes only folder, so folder_seen still equals the setting and the text is kept. If
    // the setting goes from "a" to "c" elsewhere, the comparison fails and both strings become
    // "c". The channels work the same way in their joined form.
    if (edits.folder_seen != config.chat_logs_dir) edits.folder = edits.folder_seen = config.chat_logs_dir;
    if (edits.channels_seen != channels_value) edits.channels = edits.channels_seen = channels_value;

    switches(view, config, std::array<SettingSwitch, 1>{{{WATCH_INTEL_SWITCH, &Configuration::watch_intel}}});
    // Attaches to the switch just drawn, so it has to come before the next widget.
    widgets::tooltip(view, Tooltip{std::string(WATCH_INTEL_TIP), palette::light_blue, palette::white});
    if (!config.watch_intel) return;
    switches(view, config, std::array<SettingSwitch, 1>{{{SHOW_INTEL_SWITCH, &Configuration::show_intel}}});
    ImGui::AlignTextToFramePadding();
    widgets::label(INTEL_JUMPS_LABEL, palette::light_blue);
    ImGui::SameLine();
    // The slider works on a limited copy: a stored value above the maximum is shown as the maximum
    // and is overwritten only when the slider changes. AlwaysClamp also limits typed numbers, so
    // the cast receives 0 to INTEL_JUMPS_MAX.
    int jumps = std::min<int>(config.intel_alert_jumps, INTEL_JUMPS_MAX);
    ImGui::SetNextItemWidth(widgets::text_width("M") * 12.0f);
    const std::string format(INTEL_JUMPS_FORMAT);
    if (ImGui::SliderInt("##intel-jumps", &jumps, 0, INTEL_JUMPS_MAX, format.c_str(), ImGuiSliderFlags_AlwaysClamp))
        config.intel_alert_jumps = static_cast<uint16_t>(jumps);
    widgets::record(view, "slider:intel-jumps");
    ImGui::AlignTextToFramePadding();
    widgets::label(CHAT_LOGS_LABEL, palette::light_blue);
    ImGui::SameLine();
    if (text_setting(view, "##chat-logs", CHAT_LOGS_HINT, edits.folder))
        config.chat_logs_dir = edits.folder_seen = edits.folder;
    ImGui::AlignTextToFramePadding();
    widgets::label(INTEL_CHANNELS_LABEL, palette::light_blue);
    ImGui::SameLine();
    if (text_setting(view, "##intel-channels", INTEL_CHANNELS_HINT, edits.channels)) {
        config.intel_channels = split_channel_names(edits.channels);
        // The list is joined again so that the field shows the channels as they were split, and
        // channels_seen matches the value computed in the next frame.
        edits.channels = edits.channels_seen = join_channel_names(config.intel_channels);
    }
    intel_source(view);
}

void config_popup(ThreatBoard& board, const ViewContext& view) {
    if (!toggle_button(view, CONFIG_BUTTON, "configuration")) return;
    widgets::menu_title(view, CONFIG_TITLE);
    ImGui::Separator();
    switches(view, board.configuration, config_switches());
    ImGui::Separator();
    clipboard_and_alerts(board.configuration, view);  // what is watched, and the alerts
    intel_settings(board.configuration, view);
    ImGui::Separator();
    // The button stands first in the condition, so it is drawn even when no opener is set.
    if (button(view, UPDATES_BUTTON) && view.open_link) view.open_link(std::string(project_page()));
    ImGui::Separator();
    if (button(view, DATA_DIR_BUTTON)) {
        std::printf("our path is .\n");
        // Flushed so that the line appears at once even when stdout is buffered.
        std::fflush(stdout);
        if (view.open_link) view.open_link(".");
    }
    if (button(view, FORCE_SAVE_BUTTON)) save_all(board);
    ImGui::EndPopup();
}

// "▲ N arrived" and "▼ M left"; hovering the departures lists who left.
void arrivals(const ThreatBoard& board, const ViewContext& view) {
    const auto counts = arrival_counts(board.arrivals);
    if (!counts) return;
    ImGui::SameLine();
    widgets::label((*counts)[0].text, (*counts)[0].colour);
    widgets::record(view, "toolbar:arrived");
    ImGui::SameLine();
    widgets::label((*counts)[1].text, (*counts)[1].colour);
    widgets::record(view, "toolbar:left");
    // The empty test comes first, so with nobody departed neither the tooltip nor the help cursor
    // appears. begin_tooltip refers to the last item, the departures label.
    if (board.arrivals.departed.empty() || !widgets::begin_tooltip(view, palette::light_grey)) return;
    widgets::label(DEPARTURES_HEADING, palette::light_grey, view.fonts.strong);
    ImGui::Separator();
    for (const ToolbarLabel& line : departure_lines(board.arrivals)) widgets::label(line.text, line.colour);
    widgets::end_tooltip();
}

}  // namespace

// Items are laid out in call order, each SameLine putting the next one on the same row. Buttons
// act as soon as they report a click, so the counts further on are read from the board after those
// actions.
void draw_toolbar(ThreatBoard& board, const ViewContext& view) {
    if (button(view, ABOUT_BUTTON, palette::light_green)) board.about_open = true;
    ImGui::SameLine();
    column_menu(board, view);
    ImGui::SameLine();
    config_popup(board, view);
    ImGui::SameLine();

    const std::string on_top(ON_TOP_BUTTON);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(palette::light_green));
    // The explicit width keeps the selectable from filling the rest of the row. It receives on_top
    // by value and only shows it; flip_on_top makes the change and returns the state passed to the
    // window.
    const bool flip = ImGui::Selectable(on_top.c_str(), board.configuration.on_top, 0,
                                        ImVec2(widgets::text_width(on_top), 0.0f));
    ImGui::PopStyleColor();
    widgets::record(view, "toolbar:" + on_top);
    if (flip) {
        const bool above = flip_on_top(board.configuration);
        if (view.set_on_top) view.set_on_top(above);
    }
    ImGui::SameLine();
    // The colour is picked before the click takes effect, so a toggle shows in the next frame.
    if (button(view, MAP_BUTTON, board.configuration.show_map ? palette::yellow : palette::light_green))
        board.configuration.show_map = !board.configuration.show_map;
    ImGui::SameLine();
    if (button(view, CLEAR_BUTTON, palette::light_red)) clear_board(board);

    // Sets the counts apart with a wider gap: an item spacing of 8 at scale 2 gives 8 + 4 * 2 =
    // 16.
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 4.0f * view.scale);
    bool first = true;
    for (const ToolbarLabel& count : toolbar_counts(table_counts(board))) {
        // The first count already has its place from the wide SameLine above; another call would
        // replace that gap with the normal one.
        if (!first) ImGui::SameLine();
        first = false;
        widgets::label(count.text, count.colour);
        widgets::record(view, "count:" + count.text);
    }
    arrivals(board, view);
    if (!board.save_failures.empty()) {
        ImGui::SameLine();
        widgets::label(SAVE_FAILED_MARK, palette::light_red);
        widgets::record(view, "toolbar:save-failed");
        widgets::tooltip(view, Tooltip{save_failures_text(board.save_failures), palette::light_red, palette::white});
    }
}

}  // namespace vigilor
