# The game's chat logs: finding their folders and following the files as the game writes them
# (inotify, from glibc), and the intel's sources for the frame loop (the carried star map and
# the feed). Platform code with no GUI; it uses the core and the carried map data only.
file(GLOB VIGILOR_CHATLOGS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/chatlogs/*.cpp)
add_library(vigilor_chatlogs STATIC ${VIGILOR_CHATLOGS_SOURCES})
target_link_libraries(vigilor_chatlogs PUBLIC vigilor_core_board vigilor_core_intel vigilor_core_records
                                              vigilor_map_data Threads::Threads)
vigilor_warnings(vigilor_chatlogs)
