# The ESI and zKillboard stand-in: its rules, its answers in-process, and the program itself.
if(TARGET vigilor_standin)
  vigilor_add_test_dir(standin_tests standin vigilor_standin)
  target_compile_definitions(standin_tests PRIVATE VIGILOR_STANDIN_EXE="$<TARGET_FILE:vigilor-standin>")
  add_dependencies(standin_tests vigilor-standin)
endif()
