# The Debian package (scripts/package.sh): the program in /usr/libexec/vigilor, the launcher
# /usr/bin/vigilor that starts it in the user's data directory, the desktop entry, the icon in
# the theme sizes (drawn by assets/make_icon.py, the source of the embedded icon), AppStream
# metadata, the manual page, the copyright file and changelog. Dependencies come from
# dpkg-shlibdeps on the binary.
set(VIGILOR_MAINTAINER "Vigilor developers <vigilor@vigilor.example.org>" CACHE STRING "Package maintainer")
set(app_id org.example.vigilor)
set(pkg_dir ${CMAKE_BINARY_DIR}/package-files)
set(pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(VIGILOR_PROGRAM /usr/libexec/vigilor/vigilor)

configure_file(${pkg_src}/vigilor.sh ${pkg_dir}/vigilor @ONLY)
configure_file(${pkg_src}/${app_id}.metainfo.xml ${pkg_dir}/${app_id}.metainfo.xml @ONLY)
configure_file(${pkg_src}/copyright ${pkg_dir}/copyright @ONLY)
configure_file(${pkg_src}/vigilor.1 ${pkg_dir}/vigilor.1 @ONLY)
configure_file(${pkg_src}/changelog ${pkg_dir}/changelog @ONLY)

# Compressed without names or times, as Debian wants them.
set(pkg_outputs)
foreach(doc vigilor.1 changelog)
  add_custom_command(OUTPUT ${pkg_dir}/${doc}.gz
    COMMAND gzip -9nc ${pkg_dir}/${doc} > ${pkg_dir}/${doc}.gz
    DEPENDS ${pkg_dir}/${doc} VERBATIM)
  list(APPEND pkg_outputs ${pkg_dir}/${doc}.gz)
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VIGILOR_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size ${VIGILOR_ICON_SIZES})
  add_custom_command(OUTPUT ${pkg_dir}/icons/${size}/vigilor.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_dir}/icons/${size}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/assets/make_icon.py --png ${size} ${pkg_dir}/icons/${size}/vigilor.png
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/make_icon.py VERBATIM)
  list(APPEND pkg_outputs ${pkg_dir}/icons/${size}/vigilor.png)
  install(FILES ${pkg_dir}/icons/${size}/vigilor.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vigilor_package_files ALL DEPENDS ${pkg_outputs})

install(TARGETS vigilor RUNTIME DESTINATION libexec/vigilor)
install(PROGRAMS ${pkg_dir}/vigilor DESTINATION bin)
install(FILES ${pkg_src}/${app_id}.desktop DESTINATION share/applications)
install(FILES ${pkg_dir}/${app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${pkg_dir}/vigilor.1.gz DESTINATION share/man/man1)
install(FILES ${pkg_dir}/copyright DESTINATION share/doc/vigilor)
install(FILES ${pkg_dir}/changelog.gz DESTINATION share/doc/vigilor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigilor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up the pilots in an EVE Online Local channel")
set(CPACK_PACKAGE_DESCRIPTION "Vigilor is a small always-on-top window for EVE Online players. Copy the member
list of the Local channel, or a chat line with pilot links, and paste it into
the window: Vigilor looks every pilot up on ESI and zKillboard and shows one
table coloured by danger, with kills, losses, recent ships, gang size and the
player's own standings and ignores. Its data files are kept in
~/.local/share/vigilor.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIGILOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VIGILOR_PROJECT_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, sound-theme-freedesktop")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
