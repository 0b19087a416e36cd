# The layering check on a small tree of its own: each kind of fault it must name (an include of a
# library not linked, a header using a private dep, a fixture's include, a widget link from a
# library or a test of no window) and what it must let pass. The real tree is checked at every
# configure. Run as: cmake -DWORK=<empty folder> -DSOURCE=<repository> -P layering_check_test.cmake
cmake_minimum_required(VERSION 3.22)
include(${SOURCE}/cmake/layering_check.cmake)

file(REMOVE_RECURSE "${WORK}")
function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${WORK}/${path}" "${text}\n")
endfunction()

# low <- mid (private) <- top; view is a ui library; tests/t holds header-only fixtures.
put(src/low/low.h "#pragma once")
put(src/low/flat.h "#pragma once")
put(src/low/low.cpp "#include \"src/low/low.h\"" "#include \"flat.h\"")
put(src/mid/mid.h "#pragma once" "#include \"src/low/flat.h\"")
put(src/mid/mid.cpp "#include \"src/mid/mid.h\"" "#include \"src/low/low.h\"")
put(src/top/top.cpp "#include \"src/mid/mid.h\"" "" "#include <vector>" "#include \"src/low/low.h\"" "#include \"generated.h\"")
put(src/view/view.cpp "#include \"src/low/low.h\"")
put(src/plain/plain.cpp "// nothing")
put(src/raw/raw.cpp "// nothing")
put(tests/t/fixture.h "#pragma once" "#include \"src/low/low.h\"")
put(tests/t/core_test.cpp "#include \"tests/t/fixture.h\"")
put(tests/t/gui_test.cpp "#include \"tests/t/fixture.h\"")
put(tests/t/program.cpp "#include \"src/view/view.h\"")
put(src/view/view.h "#pragma once")
put(graph.cmake [=[
set(QL_TARGETS low mid top view plain raw core_test gui_test program Qt6::Widgets)
set(QL_low_KIND library)
set(QL_low_SOURCES src/low/low.cpp)
set(QL_mid_KIND library)
set(QL_mid_SOURCES src/mid/mid.cpp)
set(QL_mid_DIRECT low)
set(QL_mid_PRIVATE low)
set(QL_top_KIND library)
set(QL_top_SOURCES src/top/top.cpp)
set(QL_top_DIRECT mid)
set(QL_top_PUBLIC mid)
set(QL_view_KIND ui)
set(QL_view_SOURCES src/view/view.cpp)
set(QL_view_DIRECT low Qt6::Widgets)
set(QL_view_PUBLIC low Qt6::Widgets)
set(QL_plain_KIND library)
set(QL_plain_SOURCES src/plain/plain.cpp)
set(QL_plain_DIRECT top view)
set(QL_plain_PRIVATE view)
set(QL_raw_KIND library)
set(QL_raw_SOURCES src/raw/raw.cpp)
set(QL_raw_DIRECT Qt6::Widgets)
set(QL_core_test_KIND core_test)
set(QL_core_test_SOURCES tests/t/core_test.cpp)
set(QL_core_test_DIRECT mid plain)
set(QL_gui_test_KIND gui_test)
set(QL_gui_test_SOURCES tests/t/gui_test.cpp)
set(QL_gui_test_DIRECT view)
set(QL_program_KIND executable)
set(QL_program_SOURCES tests/t/program.cpp)
set(QL_program_DIRECT view)
set(QL_Qt6__Widgets_KIND library)
]=])

quenvar_layering_check("${WORK}/graph.cmake" "${WORK}" problems)
list(SORT problems)
set(expected
  "plain is no ui library but links the widget layer: plain -> view"
  "raw is no ui library but links the widget layer: raw -> Qt6::Widgets"
  "core_test tests no window (no GUI) but links the widget layer: core_test -> plain -> view"
  "src/mid/mid.h:2: #include \"src/low/flat.h\": mid's header needs low among its PUBLIC deps"
  "src/top/top.cpp:4: #include \"src/low/low.h\": top does not link low"
  "tests/t/fixture.h:2: #include \"src/low/low.h\" (through tests/t/core_test.cpp): core_test does not link low")
list(SORT expected)
if(NOT problems STREQUAL expected)
  list(JOIN expected "\n  " expected)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "Expected:\n  ${expected}\nFound:\n  ${problems}")
endif()
