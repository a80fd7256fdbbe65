# The HTTP limit tests take their oversized answers from the stand-in's builders.
if(TARGET platform_tests AND TARGET vigilor_standin)
  target_link_libraries(platform_tests PRIVATE vigilor_standin)
endif()
