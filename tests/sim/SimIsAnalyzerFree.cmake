# Fails when a file under DIR (the simulator's sources) includes a header of
# the analyzer program: the simulator knows the instrument only through the
# link's wire contract.
file(GLOB_RECURSE files "${DIR}/*.h" "${DIR}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no sources under ${DIR}")
endif()
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "#include[ \t]*[<\"]analyzer/")
  if(hits)
    list(APPEND bad "${f}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "analyzer include in simulator sources: ${bad}")
endif()
list(LENGTH files n)
message(STATUS "${n} simulator sources, none includes the analyzer")
