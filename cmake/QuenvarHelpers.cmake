# quenvar_library(<name> [UI] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, warnings on, includes rooted at the repository.
# UI: a library of windows, the only kind that may link the widget layer (QuenvarLayering.cmake).
function(quenvar_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(deps ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  list(FILTER deps INCLUDE REGEX "_resources$")
  if(deps)
    message(FATAL_ERROR "${name}: link ${deps} into the executable, not a library (see resources/CMakeLists.txt)")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QUENVAR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES QUENVAR_UI ${ARG_UI})
endfunction()

# quenvar_test(<name> SOURCES ... DEPS ... [GUI] [TIMED] [LABELS ...])
# A GoogleTest binary on our test main; GUI tests get a QApplication on the offscreen platform.
# A test that reads a program's texts, dialogs or menus names <program>_resources in DEPS.
# TIMED: its tests assert on elapsed or CPU time, so they run alone (RUN_SERIAL, label "timed"):
# a machine loaded by parallel sanitizer runs cannot fail them.
function(quenvar_test name)
  cmake_parse_arguments(ARG "GUI;TIMED" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QUENVAR_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE test_main_gui ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES QUENVAR_TEST gui)
  else()
    target_link_libraries(${name} PRIVATE test_main_core ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES QUENVAR_TEST core)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QUENVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  # Discovery passes its properties through cmake_parse_arguments, which splits a list value
  # such as two labels apart; so labels and RUN_SERIAL are set by a script of our own that ctest
  # reads after the discovered tests.
  set(props "")
  if(ARG_TIMED)
    list(APPEND ARG_LABELS timed)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()
  if(ARG_LABELS)
    string(APPEND props " LABELS [==[${ARG_LABELS}]==]")
  endif()
  # scripts/test-tsan builds only what it runs.
  if("tsan-able" IN_LIST ARG_LABELS)
    add_dependencies(tsan_able_tests ${name})
  endif()
  if(props)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    file(WRITE "${script}" "foreach(test IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES${props})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# quenvar_string_ids(<name> HEADER <header> TABLES <table>...)
# A committed header of named string ids as a header-only library: code that includes the header
# links <name>, which needs no resources. Before anything that links it compiles, the build checks
# the header against the English tables given (cmake/check_string_ids.cmake) and stops with the
# header's line of each id that has no text.
function(quenvar_string_ids name)
  cmake_parse_arguments(ARG "" "HEADER" "TABLES" ${ARGN})
  get_filename_component(header ${ARG_HEADER} ABSOLUTE)
  set(tables "")
  foreach(table ${ARG_TABLES})
    get_filename_component(table ${table} ABSOLUTE)
    list(APPEND tables ${table})
  endforeach()
  string(REPLACE ";" "|" joined "${tables}")
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${header})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.checked)
  set(script ${PROJECT_SOURCE_DIR}/cmake/check_string_ids.cmake)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DTABLES=${joined} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${header} ${tables} ${script}
    COMMENT "Checking ${shown} against its string tables"
    VERBATIM)
  add_custom_target(${name}_check DEPENDS ${stamp})
  add_library(${name} INTERFACE ${header})
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  add_dependencies(${name} ${name}_check)
endfunction()
