#pragma once
// Word groups that may be characters' names (from intel reports), confirmed through ESI's
// names-to-ids request and remembered for the run: a name found is not asked again, a name ESI
// did not find is not asked again for an hour (its answers sometimes leave out a valid name).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vigilor {

struct LookupServices;

struct NamedCharacter {
    std::uint64_t id = 0;
    std::string name;
};

inline constexpr std::chrono::hours UNKNOWN_NAME_KEPT{1};
// Beyond this many names remembered, those ESI did not know are forgotten at once.
inline constexpr std::size_t MOST_NAMES_KEPT = 50000;

class CharacterNameAnswers {
public:
    using Clock = std::chrono::steady_clock;
    // The character of `name` (any case) when known; a NamedCharacter with id 0 when ESI said
    // no within UNKNOWN_NAME_KEPT; none when it must be asked.
    std::optional<NamedCharacter> get(const std::string& name, Clock::time_point now) const;
    void found(const NamedCharacter& entry);
    void unknown(const std::string& name, Clock::time_point now);

private:
    struct Answer {
        NamedCharacter entry;  // id 0: not a character
        Clock::time_point when;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Answer> by_folded_;
};

// The characters among `names`, in ESI's spelling, each once: those remembered at once, the
// rest in one names-to-ids request (the answers kept in services.memory). Nothing is remembered
// from a failed request.
std::vector<NamedCharacter> confirm_characters(const LookupServices& services, const std::vector<std::string>& names);

}  // namespace vigilor
