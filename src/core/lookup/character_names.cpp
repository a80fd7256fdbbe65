/*
 * Remembers which names ESI confirmed as characters and asks only about the rest.
 * confirm_characters first looks each name up in the shared answers, sends the unanswered ones
 * through resolve_names, and stores both the hits and the misses. Names are keyed in lower case,
 * and an id of 0 marks a miss. One mutex guards the map during each call but is not held across
 * the request.
 */
#include "core/lookup/character_names.hpp"

#include <algorithm>

#include "core/lookup/api.hpp"
#include "core/records/unicode_text.hpp"

namespace vigilor {

std::optional<NamedCharacter> CharacterNameAnswers::get(const std::string& name, Clock::time_point now) const {
    std::scoped_lock lock(mutex_);
    const auto it = by_folded_.find(lower_case(name));
    if (it == by_folded_.end()) return std::nullopt;
    // Only misses expire, at exactly UNKNOWN_NAME_KEPT; the stale entry stays until a new answer
    // overwrites it.
    if (it->second.entry.id == 0 && now - it->second.when >= UNKNOWN_NAME_KEPT) return std::nullopt;
    return it->second.entry;
}

void CharacterNameAnswers::found(const NamedCharacter& entry) {
    std::scoped_lock lock(mutex_);
    by_folded_[lower_case(entry.name)] = Answer{entry, Clock::now()};
}

void CharacterNameAnswers::unknown(const std::string& name, Clock::time_point now) {
    std::scoped_lock lock(mutex_);
    if (by_folded_.size() >= MOST_NAMES_KEPT)  // a long run of chatter: the names ESI did not know go
        std::erase_if(by_folded_, [](const auto& entry) { return entry.second.entry.id == 0; });
    auto& answer = by_folded_[lower_case(name)];
    // A new key starts with id 0 and passes this test, so only a name already found, perhaps by
    // another thread meanwhile, is protected.
    if (answer.entry.id != 0) return;  // a character stays one
    answer = Answer{NamedCharacter{0, name}, now};
}

std::vector<NamedCharacter> confirm_characters(const LookupServices& services, const std::vector<std::string>& names) {
    std::vector<NamedCharacter> confirmed;
    CharacterNameAnswers scratch;  // a run without memory asks every time
    CharacterNameAnswers& answers = services.memory ? services.memory->character_names : scratch;
    std::vector<std::string> ask;
    const auto now = CharacterNameAnswers::Clock::now();
    for (const std::string& name : names) {
        if (const auto known = answers.get(name, now)) {
            if (known->id != 0) confirmed.push_back(*known);
        } else {
            ask.push_back(name);
        }
    }
    if (!ask.empty()) {
        if (const auto answer = resolve_names(*services.http, services.endpoints, ask)) {
            std::vector<std::string> found_folded;
            for (const CharacterEntry& entry : answer->characters) {
                answers.found({entry.id, entry.name});
                confirmed.push_back({entry.id, entry.name});
                found_folded.push_back(lower_case(entry.name));
            }
            // ESI may spell a name in another case than it was asked, so both sides are compared
            // in lower case.
            for (const std::string& name : ask)
                if (std::find(found_folded.begin(), found_folded.end(), lower_case(name)) == found_folded.end())
                    answers.unknown(name, now);
        }
    }
    // Each character once, whatever case the report wrote it in.
    std::sort(confirmed.begin(), confirmed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // unique removes only neighbouring duplicates, hence the sort by id, which also sets the order
    // of the result.
    confirmed.erase(std::unique(confirmed.begin(), confirmed.end(), [](const auto& a, const auto& b) { return a.id == b.id; }),
                    confirmed.end());
    return confirmed;
}

}  // namespace vigilor
