#pragma once
// The factions' names: asked of ESI once a run (again on a later paste when the question
// failed), kept for the run and never saved.
#include <mutex>

#include "core/lookup/http.hpp"
#include "core/records/faction.hpp"

namespace vigilor {

struct Endpoints;

class FactionNameMemory {
public:
    // The names learned so far; empty until ESI has answered.
    FactionNames names() const;
    // True when the caller is to ask (and then calls finish): no names yet and nobody asking.
    bool begin();
    // Ends a question; an empty answer leaves the names unknown, for a later question.
    void finish(FactionNames answer);

private:
    mutable std::mutex mutex_;
    FactionNames names_;
    bool asking_ = false;
};

// Asks ESI for every faction's name unless they are known or being asked for. True when this
// call learned them.
bool learn_faction_names(HttpClient& http, const Endpoints& ep, FactionNameMemory& memory);

}  // namespace vigilor
