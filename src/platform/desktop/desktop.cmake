# The desktop around the window: the clipboard watcher (X11 with XFixes), the alert's
# notification (D-Bus through GIO) and sound (libcanberra). Built with the GUI or the tests (the
# packages are found in cmake/deps.cmake).
file(GLOB VIGILOR_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/*.cpp)
add_library(vigilor_desktop STATIC ${VIGILOR_DESKTOP_SOURCES})
target_link_libraries(vigilor_desktop PUBLIC vigilor_platform vigilor_core
  PRIVATE X11::X11 X11::Xfixes PkgConfig::GIO PkgConfig::CANBERRA)
vigilor_warnings(vigilor_desktop)
