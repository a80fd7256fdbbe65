#pragma once
// Reading and writing "threat.conf".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/configuration.hpp"
#include "core/records/result.hpp"

namespace vigilor {

// The stored names of AlertOn: "off", "hostile", "not_blue".
std::string_view stored_name(AlertOn alert_on);
std::optional<AlertOn> alert_on_from_stored(std::string_view name);

// Parses the text of "threat.conf" (object form, or the 20-element array of the original keys); none when unreadable.
// Keys after the first twenty may be missing from the object form and then keep their defaults.
// alert_on and chat_logs_dir hold strings, intel_channels an array of strings, intel_alert_jumps
// an integer up to 65535 like width and height, every other key after height a boolean.
std::optional<Configuration> parse_configuration(std::string_view text);
// The exact pretty text written to "threat.conf".
std::string configuration_text(const Configuration& config);

// Reads "threat.conf" from `dir`; when unreadable, writes the defaults and returns them,
// or fails with the text of that write's error.
Result<Configuration, std::string> load_configuration(const std::filesystem::path& dir);
Status<std::string> save_configuration(const std::filesystem::path& dir, const Configuration& config);

}  // namespace vigilor
