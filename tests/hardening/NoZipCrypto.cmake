# The programs load no libzip, libcrypto or libbz2: sessions are read and
# written with minizip, which needs only zlib, so a process that never
# touches a session carries none of them; minizip itself is opened when a
# session is first read or written, so it is not loaded at start either.
#   cmake -DPROGRAMS="a;b" -P NoZipCrypto.cmake
foreach(program ${PROGRAMS})
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  if(libs MATCHES "(libzip|libcrypto|libbz2|libminizip)[^ ]*")
    message(FATAL_ERROR "${program} loads ${CMAKE_MATCH_0}:\n${libs}")
  endif()
  if(NOT libs MATCHES "libc\\.so")
    message(FATAL_ERROR "${program} is no dynamic program: the check looks at the wrong file?\n${libs}")
  endif()
endforeach()
