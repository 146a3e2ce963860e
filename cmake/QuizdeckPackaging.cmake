# Installation and the Debian package.
#
#   cmake --install build/release --prefix /usr [--strip]
#   cpack --config build/release/CPackConfig.cmake      -> quizdeck_<version>_<arch>.deb
#
# The programs go to bin/, the theme bundles to share/quizdeck/ (the app
# looks for them relative to its own place, so the prefix can move), the
# desktop entry, icons, AppStream metainfo, manual pages and the Debian
# copyright and changelog (with an example configuration) to their usual
# places under share/. The sandbox and the tests stay in the build tree.
include(GNUInstallDirs)

set(QUIZDECK_APP_ID org.quizdeck.Quizdeck)
set(QUIZDECK_DIST_DIR ${CMAKE_SOURCE_DIR}/dist/linux)

set(QUIZDECK_INSTALLED_PROGRAMS quizdeck-cli)
if(TARGET quizdeck_desktop)
  list(APPEND QUIZDECK_INSTALLED_PROGRAMS quizdeck_desktop)
endif()
install(TARGETS ${QUIZDECK_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations resolved at start and then made read-only, as Debian builds its
# programs (full RELRO).
foreach(program ${QUIZDECK_INSTALLED_PROGRAMS})
  target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()
install(DIRECTORY ${QUIZDECK_RESOURCES_DIR}/ThemeDefault.bundle ${QUIZDECK_RESOURCES_DIR}/TLScanView.bundle
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quizdeck)
install(FILES ${QUIZDECK_DIST_DIR}/${QUIZDECK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUIZDECK_DIST_DIR}/${QUIZDECK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QUIZDECK_DIST_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QUIZDECK_DIST_DIR}/icons/${QUIZDECK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The organisation writes /etc/quizdeck/quizdeck.conf itself (quizdeck(1));
# an example to start from goes with the documentation.
install(FILES ${QUIZDECK_DIST_DIR}/quizdeck.conf.example DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quizdeck/examples
        RENAME quizdeck.conf)

# Manual pages and the changelog are installed compressed, as Debian
# wants them; -n keeps the build reproducible (no name or time stamp).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(source man/quizdeck.1 man/quizdeck-cli.1 changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/dist/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/dist
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${QUIZDECK_DIST_DIR}/${source} > ${output}
    DEPENDS ${QUIZDECK_DIST_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(quizdeck_dist_files ALL DEPENDS ${compressed})
# Built with the app, so a tree that built only the programs (scripts/run)
# can be installed and packaged without building the tests first.
if(TARGET quizdeck_desktop)
  add_dependencies(quizdeck_desktop quizdeck_dist_files)
endif()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dist/quizdeck.1.gz ${CMAKE_CURRENT_BINARY_DIR}/dist/quizdeck-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog.gz ${QUIZDECK_DIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quizdeck)

# The Debian package. Its dependencies come from dpkg-shlibdeps over the
# installed programs (the web engine's helper process comes with its
# library's); nothing is listed by hand but the recommended Chinese font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quizdeck)
set(CPACK_PACKAGE_VENDOR "Quizdeck maintainers")
set(CPACK_PACKAGE_CONTACT "Quizdeck maintainers <maintainers@users.noreply.c-seed-6e023247.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exam client for an organisation's online exams")
set(CPACK_PACKAGE_DESCRIPTION
    "Quizdeck lets a candidate sign on through their organisation's sign-on page,
see the exams assigned to them, sign up for an exam by QR code, download the
exam's paper, answer offline under a countdown clock, submit, and read their
scores. Every answer is kept on the device until the exam service has
accepted it. The interface is in Chinese.

The organisation sets its server addresses once in /etc/quizdeck/quizdeck.conf.
The package also holds quizdeck-cli, a support tool for the people who run
exams.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
