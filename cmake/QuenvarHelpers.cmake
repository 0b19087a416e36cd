# quenvar_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, warnings on, includes rooted at the repository.
function(quenvar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QUENVAR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# quenvar_test(<name> SOURCES ... DEPS ... [GUI] [LABELS ...])
# A GoogleTest binary on our test main; GUI tests get a QApplication on the offscreen platform.
function(quenvar_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QUENVAR_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE test_main_gui ${ARG_DEPS})
  else()
    target_link_libraries(${name} PRIVATE test_main_core ${ARG_DEPS})
  endif()
  # One variable per property: test discovery splits a list value apart, which would also swallow
  # any LABELS after it.
  set(props ENVIRONMENT "QUENVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
