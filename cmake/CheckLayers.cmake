cmake_minimum_required(VERSION 3.25)
# Fails when a source of a core module includes a header of a module it may
# not use. Run as a build step of each core library (cmake -P), so that a
# forbidden include stops the build, not only a test.
#   -DMODULE=<folder, relative to ROOT>   -DALLOWED=<folders, "|"-separated>
#   -DROOT=<source root>                  -DSTAMP=<file written on success>
# Includes of the standard library, of Debian's libraries and of the module's
# own folder are always allowed; Qt never is.
string(REPLACE "|" ";" allowed "${ALLOWED}")
list(APPEND allowed "${MODULE}")
file(GLOB sources "${ROOT}/${MODULE}/*.h" "${ROOT}/${MODULE}/*.cpp")
# The project's top folders: an include naming one of them is project code.
set(project_roots analyzer cli common link platform pulsegen sim)
set(bad "")
foreach(src ${sources})
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
    if(inc MATCHES "^Q")
      list(APPEND bad "${src}: ${inc} (Qt)")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" top "${inc}")
    if(NOT top IN_LIST project_roots)
      continue()
    endif()
    get_filename_component(folder "${inc}" DIRECTORY)
    if(NOT folder IN_LIST allowed)
      list(APPEND bad "${src}: ${inc}")
    endif()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "${MODULE} may use only ${ALLOWED}; it includes:\n  ${bad}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
