# cmake -DBUILD_DIR=... -DWORK=... -P DebPackage.cmake
# Makes the .deb with CPack, checks that it depends on the Qt libraries the
# programs load and holds everything a user needs, unpacks it and runs the
# unpacked ruva-sim and ruva-cli --help. Where lintian is installed, it must
# report no error.

cmake_minimum_required(VERSION 3.25)

function(Run outVar)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${rc}):\n${out}${err}")
  endif()
  set(${outVar} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
Run(out cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK})
file(GLOB debs ${WORK}/ruva_*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one ruva_*.deb in ${WORK}, found '${debs}'")
endif()

Run(depends dpkg-deb --field ${debs} Depends)
# The libraries linked, and the decoder library opened at run time.
foreach(lib libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libqt6network6
    "libstdc\\+\\+6" libsigrokdecode4 libminizip1)
  if(NOT depends MATCHES "(^|, )${lib}( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${lib}: ${depends}")
  endif()
endforeach()
if(depends MATCHES "libzip")
  message(FATAL_ERROR "the package depends on libzip, which nothing loads: ${depends}")
endif()
# The fonts the window layouts are measured with: without them captions clip.
foreach(font fonts-liberation fonts-dejavu-core)
  if(NOT depends MATCHES "(^|, )${font}( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${font}: ${depends}")
  endif()
endforeach()
Run(maintainer dpkg-deb --field ${debs} Maintainer)
if(NOT maintainer MATCHES "^[^<]+ <[^@ >]+@[^@ >]+\\.[a-z]+>" OR maintainer MATCHES "@localhost")
  message(FATAL_ERROR "the maintainer is not an address of the project: ${maintainer}")
endif()
Run(description dpkg-deb --field ${debs} Description)
if(description MATCHES ";")
  message(FATAL_ERROR "a CMake list separator in the description:\n${description}")
endif()
# It says what the package holds now.
foreach(part "protocol decoders" "decoder view" "history" "import" "sigrok sessions" "network" "scripts")
  string(REPLACE "\n " " " flowing "${description}")
  if(NOT flowing MATCHES "${part}")
    message(FATAL_ERROR "the description does not name ${part}:\n${description}")
  endif()
endforeach()
string(REPLACE "\n" ";" lines "${description}")
foreach(line ${lines})
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    message(FATAL_ERROR "a description line longer than 80 characters: '${line}'")
  endif()
endforeach()
Run(name dpkg-deb --field ${debs} Package)
string(STRIP "${name}" name)
if(NOT name STREQUAL "ruva")
  message(FATAL_ERROR "package name '${name}'")
endif()

Run(contents dpkg-deb --contents ${debs})
foreach(f usr/bin/RUVA21 usr/bin/TAKT01 usr/bin/ruva-sim usr/bin/ruva-cli usr/bin/ruva-launch
    usr/share/applications/ruva-analyzer.desktop usr/share/applications/ruva-pulsegen.desktop
    usr/share/icons/hicolor/scalable/apps/ruva-analyzer.svg
    usr/share/icons/hicolor/scalable/apps/ruva-pulsegen.svg usr/share/ruva/RuVA.TXT
    usr/share/doc/ruva/copyright usr/share/doc/ruva/changelog.gz
    usr/share/man/man1/RUVA21.1.gz usr/share/man/man1/TAKT01.1.gz usr/share/man/man1/ruva-cli.1.gz
    usr/share/man/man1/ruva-sim.1.gz usr/share/man/man1/ruva-launch.1.gz usr/libexec/ruva/ruva-decoder)
  if(NOT contents MATCHES " \\./${f}\n")
    message(FATAL_ERROR "the package lacks /${f}:\n${contents}")
  endif()
endforeach()
if(NOT contents MATCHES "rwxr-xr-x[^\n]* \\./usr/bin/ruva-launch\n")
  message(FATAL_ERROR "ruva-launch is not executable in the package")
endif()

# Every dependency must resolve to a Debian package: a simulated install
# against this machine's package lists (no clean container here).
find_program(APT_GET apt-get)
if(APT_GET)
  Run(out ${APT_GET} install -s ${debs})
  if(NOT out MATCHES "Inst ruva ")
    message(FATAL_ERROR "apt-get would not install the package:\n${out}")
  endif()
endif()

Run(out dpkg-deb -x ${debs} ${WORK}/root)
file(READ ${WORK}/root/usr/share/doc/ruva/copyright copyright)
if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
   OR NOT copyright MATCHES "\nLicense: GPL-3\\+\n" OR NOT copyright MATCHES "/usr/share/common-licenses/GPL-3")
  message(FATAL_ERROR "the copyright file does not name the licence in the machine-readable form")
endif()
# The options of ruva-cli's commands made it into its manual page.
Run(man gzip -dc ${WORK}/root/usr/share/man/man1/ruva-cli.1.gz)
foreach(text "\\-\\-test\\-pattern" ".SS capture" ".SS pulse")
  string(FIND "${man}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ruva-cli.1 lacks '${text}'")
  endif()
endforeach()
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error ${debs} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian reports errors (${rc}):\n${out}${err}")
  endif()
endif()
Run(out ${WORK}/root/usr/bin/ruva-sim --help)
Run(out ${WORK}/root/usr/bin/ruva-cli --help)
Run(out ${WORK}/root/usr/bin/ruva-cli decode --show uart)
file(REMOVE_RECURSE ${WORK})
