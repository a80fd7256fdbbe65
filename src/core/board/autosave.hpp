#pragma once
// Saving without waiting for the exit: what the user taught the board reaches the disk a few
// seconds after the change, and what the lookups bring is saved periodically while they run.
// Everything here runs on the main thread, like every other save, and so do the saves of
// "Force Save" and of the exit.
#include "core/board/board.hpp"
#include "core/store/save_state.hpp"

namespace vigilor {

// Called once a frame. `lookups_running` tells whether any background lookup is at work.
//  - A change of the settings or standings (compared with what was last saved) is saved
//    SETTINGS_SAVE_DELAY after it was first seen; a failed save is tried again as late. A
//    change of a personal standing saves the pilots too: the pilot's record carries it.
//  - The pilots and the three caches are saved every PILOTS_SAVE_INTERVAL while lookups
//    run, and once more after they stopped.
void autosave_tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running);

// Writes the six files in order, each attempted whatever happened to the one before. A
// failure prints one line and is kept in save_failures until that file saves again.
void save_all(ThreatBoard& board);

// Takes the content size into width and height, then save_all.
void board_exit(ThreatBoard& board);

// The single saves, each recording its outcome in board.save_failures.
void save_configuration_file(ThreatBoard& board);
void save_standings_file(ThreatBoard& board);
void save_pilots_and_caches(ThreatBoard& board);

}  // namespace vigilor
