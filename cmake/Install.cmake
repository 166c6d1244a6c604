# Install rules and the .deb package. Included once, at the end of the root
# CMakeLists.txt, so that every program target is already defined.
include(GNUInstallDirs)

install(TARGETS RUVA21 TAKT01 ruva-cli ruva-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The decode worker, started by the programs that decode: they look for it
# beside themselves, then in ../libexec/ruva.
install(TARGETS ruva-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ruva)

# Desktop starts go through the launcher, which makes the per-user working
# folder that both programs need for RUVA.CFG, RUVA.PORTS and RuVA.TXT.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/ruva-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ruva-analyzer.desktop ${CMAKE_SOURCE_DIR}/packaging/ruva-pulsegen.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ruva-analyzer.svg ${CMAKE_SOURCE_DIR}/packaging/ruva-pulsegen.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The help text: the launcher copies it into the working folder on first start.
install(FILES ${CMAKE_SOURCE_DIR}/analyzer/files/RuVA.TXT DESTINATION ${CMAKE_INSTALL_DATADIR}/ruva)

# Manual pages: written for the windows and the launcher; for ruva-cli and
# ruva-sim the options come from their own --help at build time. With the
# changelog, compressed as Debian wants them.
set(doc_out ${CMAKE_BINARY_DIR}/doc)
set(doc_files "")
foreach(page RUVA21 TAKT01 ruva-launch ruva-cli ruva-sim)
  set(out ${doc_out}/${page}.1.gz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in)
    set(in ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in)
    set(program -DPROGRAM=$<TARGET_FILE:${page}>)
    set(deps ${page})
    if(page STREQUAL "ruva-cli")
      list(APPEND program -DSUBCOMMANDS=ON)
    endif()
  else()
    set(in ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1)
    set(program "")
    set(deps "")
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${in} -DOUTPUT=${out} ${program}
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${in} ${deps} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page ${page}(1)" VERBATIM)
  list(APPEND doc_files ${out})
endforeach()
add_custom_command(OUTPUT ${doc_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/packaging/changelog -DOUTPUT=${doc_out}/changelog.gz
          -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake VERBATIM)
add_custom_target(ruva_docs ALL DEPENDS ${doc_files} ${doc_out}/changelog.gz)
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A native package: its changelog is changelog.gz; the licence is the
# system's common GPL-3, named in the machine-readable copyright file.
install(FILES ${doc_out}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ruva)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RuVA developers <ruva-devel@lists.ruva.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Logic analyzer and pulse generator for a serial-port instrument")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "RUVA21 is an 8-channel logic analyzer window with 2048 samples a capture:\n"
    "its own I2C and LCD analyzers and measurements, the protocol decoders of\n"
    "the sigrok decoder library (UART, SPI, 1-Wire, IR and many more) in a\n"
    "decoder view, a history of captures with stop conditions, and the import\n"
    "and export of sigrok sessions, VCD and CSV for PulseView, sigrok-cli,\n"
    "GTKWave and spreadsheets. The instrument may sit on a serial port or on\n"
    "the network (RFC 2217, e.g. through ser2net). TAKT01 sets up and starts\n"
    "its pulse output. ruva-cli does both from a shell and from scripts and\n"
    "test suites (JSON output, exit statuses), and ruva-sim simulates the\n"
    "instrument on a pseudo-terminal or a TCP port.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps (the xcb platform plugin that the
# windows load ships in libqt6gui6, which they link). The window layouts are
# measured with Liberation Sans and Mono, DejaVu where a glyph lacks; without
# them captions are clipped, so the fonts are dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsigrokdecode4 (which holds the decoders), libcairo2 (the decoder view's
# text) and libminizip1 (sigrok sessions) are opened at run time:
# dpkg-shlibdeps cannot see what is opened that way, so they are listed here.
# libre2-9 (stop conditions) is linked and named too, so that it holds
# whatever shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, fonts-dejavu-core, libsigrokdecode4, libre2-9, libcairo2, libminizip1")
include(CPack)
