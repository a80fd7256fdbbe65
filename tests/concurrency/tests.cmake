# The large paste runs against the rule-enforcing stand-in served in-process.
if(TARGET concurrency_tests AND TARGET vigilor_standin)
  target_link_libraries(concurrency_tests PRIVATE vigilor_standin)
endif()
