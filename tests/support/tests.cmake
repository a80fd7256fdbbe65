# Shared test helpers: local service stand-ins over HTTP and HTTPS, and a throw-away
# certificate authority. Linked into the test executables that talk to servers and into
# the lookup benchmark.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL 3 REQUIRED)
file(GLOB vigilor_support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(vigilor_test_support STATIC ${vigilor_support_sources})
target_include_directories(vigilor_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vigilor_test_support PUBLIC PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
vigilor_warnings(vigilor_test_support)
foreach(t platform_tests concurrency_tests)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE vigilor_test_support)
  endif()
endforeach()

# The benchmarks are added after the tests: link the lookup benchmark once they exist.
function(vigilor_link_bench_support)
  if(TARGET lookup_bench)
    target_link_libraries(lookup_bench PRIVATE vigilor_test_support vigilor_platform)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vigilor_link_bench_support)

# The HTTP tests gzip their own answers.
find_package(ZLIB REQUIRED)
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE ZLIB::ZLIB)
endif()
