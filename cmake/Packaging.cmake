# The installed layout and the Debian package.
#
#   bin/                      Tessil, tessil-cli, linkterm, linksim (each folder
#                             installs its own program)
#   share/tessil/             the demo program folder with its FONT and TOOL
#                             folders: the seed of each user's program folder
#                             (base/Paths: an installed program never writes here)
#   share/applications/       the desktop entries of Tessil and linkterm
#   share/icons/hicolor/scalable/apps/   their icons
#   share/doc/tessil/         README.md
#
# tools/package builds the package with `cpack` and checks it.

# What a program may have written into the sources' own demo folder stays out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessil
        PATTERN "*.log" EXCLUDE PATTERN "*.bak" EXCLUDE PATTERN "Control.nc" EXCLUDE
        PATTERN "AutoSave.kdf" EXCLUDE PATTERN "WorkTime.txt" EXCLUDE
        PATTERN "linksim.out" EXCLUDE PATTERN "ttySim" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessil)
if(TESSIL_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessil.desktop
                ${PROJECT_SOURCE_DIR}/packaging/linkterm.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessil.svg
                ${PROJECT_SOURCE_DIR}/packaging/linkterm.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessil developers <tessil@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "control software for small CNC engraving and milling machines")
set(CPACK_PACKAGE_DESCRIPTION "\
Tessil loads drawings (KDF files, HPGL plots) and G-code, turns them into NC
programs tool layer by tool layer and runs them on the machine's controller
over a serial line, a USB serial bridge or TCP. The package also holds
linkterm, a terminal for the same controller, tessil-cli, the headless entry
points, and linksim, a simulated controller to try them on.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps), so they follow the build rather than a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
