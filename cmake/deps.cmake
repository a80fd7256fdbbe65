# Every system package wrapped in one project-named target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson 3 REQUIRED)

pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(vigilor_json INTERFACE)
target_link_libraries(vigilor_json INTERFACE nlohmann_json::nlohmann_json)
add_library(vigilor_simdjson INTERFACE)
target_link_libraries(vigilor_simdjson INTERFACE simdjson::simdjson)
add_library(vigilor_pcre2 INTERFACE)
target_link_libraries(vigilor_pcre2 INTERFACE PkgConfig::PCRE2)
target_compile_definitions(vigilor_pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)
add_library(vigilor_utf8proc INTERFACE)
target_link_libraries(vigilor_utf8proc INTERFACE PkgConfig::UTF8PROC)
add_library(vigilor_curl INTERFACE)
target_link_libraries(vigilor_curl INTERFACE PkgConfig::CURL)

# X11 (with XFixes) for the window and the clipboard watcher; GIO (D-Bus, to the notification
# service) and libcanberra for the alerts. The desktop side is built with the GUI or the tests.
if(VIGILOR_BUILD_GUI OR VIGILOR_BUILD_TESTS)
  find_package(X11 REQUIRED)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
endif()

if(VIGILOR_BUILD_GUI)
  pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  find_package(OpenGL REQUIRED)

  # Dear ImGui 1.86 from Debian's source package (fetched by scripts/install.sh),
  # compiled here with 32-bit characters so that emoji above U+FFFF render.
  set(IMGUI_DIR ${PROJECT_SOURCE_DIR}/third_party/imgui)
  if(NOT EXISTS ${IMGUI_DIR}/imgui.cpp)
    message(FATAL_ERROR "Dear ImGui source missing in ${IMGUI_DIR}: run scripts/install.sh")
  endif()
  add_library(vigilor_imgui STATIC
    ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
    ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/imgui_demo.cpp
    ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
    ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
  target_include_directories(vigilor_imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends ${IMGUI_DIR}/misc/freetype)
  target_compile_definitions(vigilor_imgui PUBLIC IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE)
  target_link_libraries(vigilor_imgui PUBLIC PkgConfig::GLFW PkgConfig::FREETYPE OpenGL::GL ${CMAKE_DL_LIBS})
  target_compile_options(vigilor_imgui PRIVATE -w)
  set_target_properties(vigilor_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
