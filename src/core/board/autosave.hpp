#pragma once
// Saving without waiting for the exit: what the user taught the board reaches the disk a few
// seconds after the change, and what the lookups bring is saved periodically while they run.
// The functions here run on the main thread: they take a snapshot of what a file is to hold
// (the settings and standings by value, the store as its pilots' handles, the caches as their
// shared maps) and hand its write to the board's SaveQueue, so that no frame waits for a file.
// The outcomes come back to the main thread at the next tick. Only the exit save writes on
// the main thread, after any write still running, and last.
#include "core/board/board.hpp"
#include "core/store/save_state.hpp"

namespace vigilor {

// Called once a frame; first notes the outcomes of the writes finished since the last call.
// `lookups_running` tells whether any background lookup is at work.
//  - A change of the settings or standings (compared with what was last saved) is saved
//    SETTINGS_SAVE_DELAY after it was first seen; a failed save is tried again as late. A
//    change of a personal standing saves the pilots too: the pilot's record carries it.
//  - The pilots and the three caches are saved every PILOTS_SAVE_INTERVAL while lookups
//    run, and once more after they stopped.
void autosave_tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running);

// Hands in the writes of the six files in order, each attempted whatever happens to the one
// before ("Force Save"). A failure prints one line and is kept in save_failures until that
// file saves again.
void save_all(ThreatBoard& board);

// Takes the content size into width and height, then writes the six files on the calling
// thread, each after any write of it still running, and notes every outcome.
void board_exit(ThreatBoard& board);

// Waits until the writes handed in are done and notes their outcomes (for tests and tools).
void wait_for_saves(ThreatBoard& board);

// The single saves, each handed to the background; the outcome reaches board.save_failures
// when it is noted.
void save_configuration_file(ThreatBoard& board);
void save_standings_file(ThreatBoard& board);
void save_pilots_and_caches(ThreatBoard& board);

}  // namespace vigilor
