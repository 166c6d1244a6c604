# cmake -DINPUT=page.1[.in] -DOUTPUT=page.1.gz [-DPROGRAM=exe [-DSUBCOMMANDS=ON]] -P ManPage.cmake
# Writes a compressed manual page (or any text, gzip -9n as Debian wants it).
# With PROGRAM, @HELP@ in INPUT becomes the program's --help text, and with
# SUBCOMMANDS each command's own --help under a heading of its name, so the
# page says what the program says.

cmake_minimum_required(VERSION 3.25)

function(Help outVar)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${rc}): ${err}")
  endif()
  set(${outVar} "${out}" PARENT_SCOPE)
endfunction()

# Help text as it stands, in no-fill mode: backslashes, minus signs and
# lines that would read as requests escaped.
function(Literal outVar text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(text "\n${text}")
  string(REPLACE "\n." "\n\\&." text "${text}")
  string(REPLACE "\n'" "\n\\&'" text "${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${outVar} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

file(READ ${INPUT} page)
if(PROGRAM)
  Help(top ${PROGRAM} --help)
  Literal(overview "${top}")
  if(SUBCOMMANDS)
    set(help ".SH COMMANDS\n${overview}")
    string(REGEX MATCHALL "\n  [a-z0-9][a-z0-9-]*  " names "${top}")
    foreach(name ${names})
      string(STRIP "${name}" name)
      Help(sub ${PROGRAM} ${name} --help)
      Literal(text "${sub}")
      string(APPEND help ".SS ${name}\n${text}")
    endforeach()
  else()
    set(help ".SH OPTIONS\n${overview}")
  endif()
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(REPLACE "@HELP@" "${help}" page "${page}")
endif()

get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
