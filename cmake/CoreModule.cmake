# One static library per folder of the Qt-free core.
#
#   ruva_core_module(<target> SOURCES ... [USES <module targets>] [NO_CHECK])
#
# USES names the core modules whose headers the folder includes; they are
# linked PUBLIC. The folder may include its own headers, those of the modules
# it uses and those of the modules they use in turn, nothing else: a build step
# (cmake/CheckLayers.cmake) fails on any other project include and on any Qt
# include, before the library is compiled. A module must be defined after the
# modules it uses, so the graph cannot have a cycle.
#
# NO_CHECK: the folder's include check belongs to another library built from
# the same folder (analyzer/srd), or the folder also holds a program's window
# code (pulsegen/main.cpp).
function(ruva_core_module target)
  cmake_parse_arguments(M "NO_CHECK" "" "SOURCES;USES" ${ARGN})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
  else()
    add_library(${target} INTERFACE)
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(allowed "")
  foreach(used ${M_USES})
    if(NOT TARGET ${used})
      message(FATAL_ERROR "${target}: define the module ${used} before the modules that use it")
    endif()
    get_target_property(used_folder ${used} RUVA_MODULE_FOLDER)
    get_target_property(used_allowed ${used} RUVA_MODULE_ALLOWED)
    if(NOT used_folder)
      message(FATAL_ERROR "${target}: ${used} is not a core module (ruva_core_module)")
    endif()
    list(APPEND allowed ${used_folder} ${used_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  list(REMOVE_ITEM allowed ${folder})
  set_target_properties(${target} PROPERTIES RUVA_MODULE_FOLDER "${folder}"
                                             RUVA_MODULE_ALLOWED "${allowed}")
  set_property(GLOBAL APPEND PROPERTY RUVA_CORE_MODULES ${target})
  if(M_SOURCES)
    target_link_libraries(${target} PUBLIC ${M_USES})
  else()
    target_link_libraries(${target} INTERFACE ${M_USES})
  endif()
  if(M_NO_CHECK)
    return()
  endif()
  file(GLOB checked CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE ";" "|" allowed_arg "${allowed}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DMODULE=${folder} -DALLOWED=${allowed_arg}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  if(M_SOURCES)
    add_custom_target(${target}_layers DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layers)
  else()
    # A header-only module has nothing to build but its check.
    add_custom_target(${target}_layers ALL DEPENDS ${stamp})
  endif()
endfunction()
