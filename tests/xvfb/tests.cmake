# The program itself under a virtual X server: start-up failures, a paste, a graceful close,
# and the window on a screen of twice the usual density.
if(VIGILOR_BUILD_GUI)
  add_executable(wm_close ${CMAKE_CURRENT_LIST_DIR}/wm_close.c)
  target_link_libraries(wm_close PRIVATE X11::X11)
  add_test(NAME xvfb_window
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh
            $<TARGET_FILE:vigilor> $<TARGET_FILE:wm_close> ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(xvfb_window PROPERTIES LABELS xvfb TIMEOUT 120 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  add_test(NAME xvfb_scale
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scale_test.sh
            $<TARGET_FILE:vigilor> $<TARGET_FILE:wm_close> ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(xvfb_scale PROPERTIES LABELS xvfb TIMEOUT 120 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()

# The font atlas test in gui_tests needs the shell's embedded fonts.
if(TARGET gui_tests)
  target_link_libraries(gui_tests PRIVATE vigilor_shell)
endif()

# The program saves before it ends: stop signals, a lost display, a read-only directory.
if(VIGILOR_BUILD_GUI)
  add_test(NAME xvfb_stop
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stop_test.sh $<TARGET_FILE:vigilor>)
  set_tests_properties(xvfb_stop PROPERTIES LABELS xvfb TIMEOUT 180 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()

# Kills a process the moment it starts writing a data file (the chaos run).
if(VIGILOR_BUILD_GUI)
  add_executable(kill_on_save ${CMAKE_CURRENT_LIST_DIR}/kill_on_save.c)
endif()

# The frame loop woken from another thread while the display goes away: the last words
# still run (the wake-up makes no call on the window's connection).
if(VIGILOR_BUILD_GUI)
  add_executable(wake_on_loss ${CMAKE_CURRENT_LIST_DIR}/wake_on_loss.cpp)
  target_link_libraries(wake_on_loss PRIVATE vigilor_shell)
  vigilor_warnings(wake_on_loss)
  add_test(NAME xvfb_wake COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wake_test.sh $<TARGET_FILE:wake_on_loss>)
  set_tests_properties(xvfb_wake PROPERTIES LABELS xvfb TIMEOUT 120 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
