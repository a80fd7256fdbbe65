# The chat-log folder search, the reader, the feed and the intel's sources, against real files
# in temporary folders. The reader and the feed hand messages between threads, so their tests
# run under ThreadSanitizer too.
file(GLOB VIGILOR_CHATLOGS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(chatlogs_tests ${VIGILOR_CHATLOGS_TESTS})
target_link_libraries(chatlogs_tests PRIVATE vigilor_chatlogs vigilor_core_records GTest::gtest GTest::gtest_main GTest::gmock)
target_include_directories(chatlogs_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(chatlogs_tests PRIVATE VIGILOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests")
vigilor_warnings(chatlogs_tests)
# Listed from the sources at configure time, so that each case can carry both labels.
gtest_add_tests(TARGET chatlogs_tests TEST_LIST chatlogs_cases)
set_tests_properties(${chatlogs_cases} PROPERTIES LABELS "chatlogs;concurrency" TIMEOUT 120)
