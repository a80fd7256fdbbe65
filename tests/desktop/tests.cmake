# The desktop side under a virtual X server: the clipboard watcher against real X clients,
# and the alert under a real notification daemon on a private session bus, then under a
# stand-in service that hangs on a bus of its own. The watcher's tests hand texts from its
# thread to the test's, so they run under ThreadSanitizer too.
if(TARGET vigilor_desktop)
  add_executable(clip_owner ${CMAKE_CURRENT_LIST_DIR}/clip_owner.c)
  target_link_libraries(clip_owner PRIVATE X11::X11)
  add_executable(desktop_tests ${CMAKE_CURRENT_LIST_DIR}/clipboard_test.cpp ${CMAKE_CURRENT_LIST_DIR}/alerts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/alerts_hung_test.cpp)
  target_link_libraries(desktop_tests PRIVATE vigilor_desktop vigilor_platform vigilor_core PkgConfig::GIO GTest::gtest GTest::gtest_main)
  target_compile_definitions(desktop_tests PRIVATE CLIP_OWNER="$<TARGET_FILE:clip_owner>")
  add_dependencies(desktop_tests clip_owner)
  vigilor_warnings(desktop_tests)
  add_test(NAME desktop_clipboard COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:desktop_tests> clipboard)
  set_tests_properties(desktop_clipboard PROPERTIES LABELS "xvfb;concurrency" TIMEOUT 180 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  add_test(NAME desktop_alerts COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:desktop_tests> alerts)
  set_tests_properties(desktop_alerts PROPERTIES LABELS xvfb TIMEOUT 180 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
