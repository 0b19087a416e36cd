# The layering check, run at the end of every configure and again by ctest
# (TheTreeKeepsItsLayering), so a changed #include fails even without a new configure. It enforces
# two rules:
#
# 1. A source or header may `#include "..."` a header of another library only when its own target
#    links that library, directly or through the PUBLIC (interface) deps of what it links. A
#    library's headers may use only what the library links PUBLIC, since its users compile them.
#    A header belongs to the target that compiles the .cpp of the same name, else to the one
#    library whose sources share its folder. A header of no library (test fixtures, headers in a
#    folder of several libraries and no .cpp of their own) is checked as part of each file that
#    includes it.
# 2. Only ui libraries (`quenvar_library(... UI ...)`: the ui rooms, the platform's widget layer,
#    the programs' windows) link the widget layer: Qt6::Widgets or a ui library, directly or not.
#    Executables (programs, tools, benchmarks) may; a test may only if it is a GUI test.
#
# Violations fail the configure (and the test) with file:line and the include, or the link chain.

# The targets of `dir` and every folder below it.
function(_quenvar_layering_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quenvar_layering_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Link items as target names: PUBLIC ones in `out`, those behind $<LINK_ONLY:> in `out_private`.
# Plain library names (-lutil) and other generator expressions name no target and are dropped.
function(_quenvar_layering_links items out out_private)
  set(public "")
  set(private "")
  foreach(item IN LISTS items)
    set(list public)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
      set(list private)
    endif()
    if(item MATCHES "^::@" OR item MATCHES "\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    get_target_property(alias ${item} ALIASED_TARGET)
    if(alias)
      set(item ${alias})
    endif()
    list(APPEND ${list} ${item})
  endforeach()
  set(${out} ${public} PARENT_SCOPE)
  set(${out_private} ${private} PARENT_SCOPE)
endfunction()

# Writes the target graph as a script of set() commands and checks it.
function(quenvar_check_layering)
  _quenvar_layering_targets(${PROJECT_SOURCE_DIR} pending)
  set(graph "${CMAKE_BINARY_DIR}/layering_graph.cmake")
  set(text "")
  set(seen "")
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    string(MAKE_C_IDENTIFIER "${target}" id)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    set(kind library)
    get_target_property(imported ${target} IMPORTED)
    get_target_property(ui ${target} QUENVAR_UI)
    get_target_property(test ${target} QUENVAR_TEST)
    if(type STREQUAL "EXECUTABLE")
      set(kind executable)
      if(test)
        set(kind ${test}_test)
      endif()
    elseif(ui)
      set(kind ui)
    endif()
    set(sources "")
    set(direct "")
    if(NOT imported)
      get_target_property(dir ${target} SOURCE_DIR)
      get_target_property(files ${target} SOURCES)
      foreach(file IN LISTS files)
        if(file MATCHES "\\$<")
          continue()
        endif()
        if(NOT IS_ABSOLUTE "${file}")
          set(file "${dir}/${file}")
        endif()
        cmake_path(NORMAL_PATH file)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${file}" built)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${file}" ours)
        if(ours AND NOT built)
          file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} "${file}")
          list(APPEND sources "${file}")
        endif()
      endforeach()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
        _quenvar_layering_links("${links}" direct ignored)
      endif()
    endif()
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    _quenvar_layering_links("${links}" public private)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(direct ${public})
    endif()
    string(APPEND text "list(APPEND QL_TARGETS [==[${target}]==])\n"
      "set(QL_${id}_KIND ${kind})\n"
      "set(QL_${id}_SOURCES [==[${sources}]==])\n"
      "set(QL_${id}_DIRECT [==[${direct}]==])\n"
      "set(QL_${id}_PUBLIC [==[${public}]==])\n"
      "set(QL_${id}_PRIVATE [==[${private}]==])\n")
    list(APPEND pending ${direct} ${public} ${private})
  endwhile()
  file(WRITE "${graph}.new" "${text}")
  file(COPY_FILE "${graph}.new" "${graph}" ONLY_IF_DIFFERENT)
  file(REMOVE "${graph}.new")

  include(${PROJECT_SOURCE_DIR}/cmake/layering_check.cmake)
  quenvar_layering_check("${graph}" "${PROJECT_SOURCE_DIR}" problems)
  if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "Layering (see cmake/QuenvarLayering.cmake):\n  ${problems}")
  endif()
  if(QUENVAR_TESTS)
    add_test(NAME TheTreeKeepsItsLayering
             COMMAND ${CMAKE_COMMAND} -DGRAPH=${graph} -DROOT=${PROJECT_SOURCE_DIR}
                     -P ${PROJECT_SOURCE_DIR}/cmake/layering_check.cmake)
  endif()
endfunction()
