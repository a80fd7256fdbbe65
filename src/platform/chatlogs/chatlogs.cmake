# The game's chat logs: finding their folder and following the files as the game writes them
# (inotify, from glibc). Platform code with no GUI; it uses the core's records only.
file(GLOB VIGILOR_CHATLOGS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/chatlogs/*.cpp)
add_library(vigilor_chatlogs STATIC ${VIGILOR_CHATLOGS_SOURCES})
target_link_libraries(vigilor_chatlogs PUBLIC vigilor_core_records vigilor_core_intel Threads::Threads)
vigilor_warnings(vigilor_chatlogs)
