# The core's folders keep their one-way order.
add_test(NAME core_layers COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layout/core_layers.sh ${PROJECT_SOURCE_DIR}/src/core)
set_tests_properties(core_layers PROPERTIES LABELS core)
