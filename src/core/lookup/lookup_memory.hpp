#pragma once
// What the lookups learn and keep for the rest of the run (never saved). Each part keeps its
// own lock, so that one can be read without the others.
#include "core/lookup/affiliation_memory.hpp"
#include "core/lookup/character_names.hpp"
#include "core/lookup/faction_names.hpp"
#include "core/lookup/group_questions.hpp"
#include "core/lookup/not_characters.hpp"
#include "core/lookup/refresh_claims.hpp"
#include "core/lookup/refresh_line.hpp"
#include "core/lookup/ship_type_questions.hpp"
#include "core/lookup/statistics_route.hpp"

namespace vigilor {

struct LookupMemory {
    AffiliationMemory affiliations;     // with the time each was learned
    NotCharacters not_characters;       // ids ESI refused as not characters
    StatisticsRouteMemory statistics;   // which zKillboard address answers (the redirect's target)
    ShipTypeQuestions ship_types;       // ship types being asked for, and those ESI refused
    GroupQuestions groups;              // corporation and alliance names being asked for
    RefreshClaims refreshes;            // pilots with a refresh under way
    FactionNameMemory factions;         // the factions' names, once ESI gave them
    CharacterNameAnswers character_names;  // names in intel reports ESI confirmed or did not find
    // Pilots waiting for their statistics, and for their recent losses and kills.
    RefreshLine statistics_line;
    RefreshLine recent_line;
};

}  // namespace vigilor
