#pragma once
// Saving without waiting for the exit: what the user taught the board reaches the disk a few
// seconds after the change, and what the lookups bring is saved periodically while they run.
// Everything here runs on the main thread, like every other save.
#include "board.hpp"
#include "save_state.hpp"

namespace vigilor {

// Called once a frame. `lookups_running` tells whether any background lookup is at work.
//  - A change of the settings or standings (compared with what was last saved) is saved
//    SETTINGS_SAVE_DELAY after it was first seen; a failed save is tried again as late. A
//    change of a personal standing saves the pilots too: the pilot's record carries it.
//  - The pilots and the three caches are saved every PILOTS_SAVE_INTERVAL while lookups
//    run, and once more after they stopped.
void autosave_tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running);

// The single saves, each recording its outcome in board.save_failures.
void save_configuration_file(ThreatBoard& board);
void save_standings_file(ThreatBoard& board);
void save_pilots_and_caches(ThreatBoard& board);

}  // namespace vigilor
