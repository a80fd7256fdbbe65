# End to end under a virtual X server: the program built against the local stand-ins.
if(VIGILOR_BUILD_GUI)
  add_test(NAME e2e_road
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vigilor-standin> $<TARGET_FILE:wm_close>
            ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(e2e_road PROPERTIES LABELS e2e TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()

# A timed run (not registered with CTest): frame times of the real board_update while the
# lookups of a 200-pilot paste run against the stand-in. Run build/e2e_frame_time [PILOTS] [LATENCY_MS].
if(VIGILOR_BUILD_GUI AND TARGET vigilor_standin)
  add_executable(e2e_frame_time ${CMAKE_CURRENT_LIST_DIR}/frame_time.cpp)
  target_link_libraries(e2e_frame_time PRIVATE vigilor_gui vigilor_shell vigilor_platform vigilor_core vigilor_standin)
  vigilor_warnings(e2e_frame_time)
  set_target_properties(e2e_frame_time PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The chaos run of the program: faults, kills during saves, the files checked after each kill.
# A few short rounds here; scripts/chaos.sh --program runs hundreds.
if(VIGILOR_BUILD_GUI)
  add_test(NAME e2e_chaos
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/chaos_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vigilor-standin> $<TARGET_FILE:wm_close> $<TARGET_FILE:vigilor-store-check>
            $<TARGET_FILE:kill_on_save> ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(e2e_chaos PROPERTIES LABELS "e2e;chaos" TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()

# The watched clipboard and the arrival alert against a real notification daemon.
if(VIGILOR_BUILD_GUI AND TARGET clip_owner)
  add_test(NAME e2e_watch
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/watch_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vigilor-standin> $<TARGET_FILE:wm_close> $<TARGET_FILE:clip_owner>
            ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(e2e_watch PROPERTIES LABELS e2e TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()

# A timed run (not registered with CTest): from a copy by xclip to the frame that shows its
# pilots, with the program's window and clipboard watcher. tests/e2e/watch_figures.sh runs it.
if(VIGILOR_BUILD_GUI AND TARGET vigilor_desktop)
  add_executable(e2e_clipboard_latency ${CMAKE_CURRENT_LIST_DIR}/clipboard_latency.cpp)
  target_link_libraries(e2e_clipboard_latency PRIVATE vigilor_gui vigilor_shell vigilor_desktop vigilor_platform vigilor_core)
  vigilor_warnings(e2e_clipboard_latency)
  set_target_properties(e2e_clipboard_latency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The intel channels read from chat logs written as the game writes them, and the alert for a
# sighting close by, against a real notification daemon.
if(VIGILOR_BUILD_GUI)
  add_test(NAME e2e_intel
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/intel_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vigilor-standin> $<TARGET_FILE:wm_close> ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(e2e_intel PROPERTIES LABELS e2e TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
