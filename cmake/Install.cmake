# Install rules and the .deb package. Included once, at the end of the root
# CMakeLists.txt, so that every program target is already defined.
include(GNUInstallDirs)

install(TARGETS RUVA21 TAKT01 ruva-cli ruva-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Desktop starts go through the launcher, which makes the per-user working
# folder that both programs need for RUVA.CFG, RUVA.PORTS and RuVA.TXT.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/ruva-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ruva-analyzer.desktop ${CMAKE_SOURCE_DIR}/packaging/ruva-pulsegen.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ruva.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The help text: the launcher copies it into the working folder on first start.
install(FILES ${CMAKE_SOURCE_DIR}/analyzer/files/RuVA.TXT DESTINATION ${CMAKE_INSTALL_DATADIR}/ruva)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RuVA developers <ruva@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Logic analyzer and pulse generator for a serial-port instrument")
set(CPACK_PACKAGE_DESCRIPTION
    "RUVA21 captures and decodes eight logic channels, TAKT01 drives the pulse output,\nruva-cli does both from a shell and ruva-sim simulates the instrument.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from dpkg-shlibdeps (the xcb platform plugin that the
# windows load ships in libqt6gui6, which they link); the report pane wants a
# Courier-like monospace font, which is only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsigrokdecode4")  # opened at run time, shlibdeps cannot see it
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
include(CPack)
