# End to end under a virtual X server: the program built against the local stand-ins.
if(VIGILOR_BUILD_GUI)
  add_test(NAME e2e_road
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_test.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vigilor-standin> $<TARGET_FILE:wm_close>
            ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(e2e_road PROPERTIES LABELS e2e TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
