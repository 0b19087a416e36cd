# The build's check of a header of string ids against string tables (cmake/check_string_ids.cmake):
# each case writes a small header and table, runs the check, and expects it to pass or to stop
# with the fault named. Whether the build runs the check before the headers' users compile is
# left to the build itself, which runs it on the real headers every time.
# Run as: cmake -DCHECK=<check_string_ids.cmake> -DWORK=<empty folder> -P string_ids_check_test.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(table "# texts\n1\tFirst\n2\t\\ starts with a blank\n3\t[starts with a bracket\n4\tItems;with;semicolons\n5\t\n")
set(other "1\tFirst\n")

set(failures "")
# check(<case> <header text> <expected result: pass or a regular expression the output matches>
#       [<second table>])
function(check name header expected)
  file(WRITE "${WORK}/${name}.h" "#pragma once\n// ids\n${header}")
  file(WRITE "${WORK}/${name}.txt" "${table}")
  set(tables "${WORK}/${name}.txt")
  if(ARGC GREATER 3)
    file(WRITE "${WORK}/${name}.second.txt" "${ARGV3}")
    string(APPEND tables "|${WORK}/${name}.second.txt")
  endif()
  set(stamp "${WORK}/${name}.checked")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DHEADER=${WORK}/${name}.h -DTABLES=${tables} -DSTAMP=${stamp}
                          -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0 OR NOT EXISTS "${stamp}")
      set(failures "${failures}\n  ${name}: should pass, gave: ${out}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0 OR EXISTS "${stamp}" OR NOT out MATCHES "${expected}")
    set(failures "${failures}\n  ${name}: should stop with \"${expected}\", gave (${result}): ${out}" PARENT_SCOPE)
  endif()
endfunction()

check(every_id_has_text
  "constexpr unsigned kStringFirst = 1;\nconstexpr unsigned kStringBlank = 2;\nconstexpr unsigned kStringBracket = 3;\nconstexpr unsigned kStringItems = 4;\n"
  pass)
check(a_comment_of_any_characters_hides_no_id
  "constexpr unsigned kStringFirst = 1;  // [\nconstexpr unsigned kStringGone = 9;  // \\\nconstexpr unsigned kStringAlsoGone = 8;\n"
  "kStringGone \\(9\\) has no text.*kStringAlsoGone \\(8\\) has no text")
check(an_id_without_an_entry
  "constexpr unsigned kStringFirst = 1;\nconstexpr unsigned kStringGone = 9;\n"
  "an_id_without_an_entry.h:4: kStringGone \\(9\\) has no text in [^\n]*an_id_without_an_entry.txt")
check(an_id_with_an_empty_text
  "constexpr unsigned kStringEmpty = 5;\n"
  "an_id_with_an_empty_text.h:3: kStringEmpty \\(5\\) has no text")
check(an_id_named_twice
  "constexpr unsigned kStringFirst = 1;\nconstexpr unsigned kStringAgain = 1;\n"
  "an_id_named_twice.h:4: kStringAgain names id 1, which kStringFirst already names")
check(a_name_declared_twice
  "constexpr unsigned kStringFirst = 1;\nconstexpr unsigned kStringFirst = 2;\n"
  "a_name_declared_twice.h:4: kStringFirst is declared again")
check(an_id_in_another_form
  "constexpr unsigned kStringFirst = 1;\nenum : unsigned { kStringHidden = 9 };\n"
  "an_id_in_another_form.h:4: not of the form")
check(no_id_at_all "" "names no string id")
check(an_id_missing_from_the_second_table
  "constexpr unsigned kStringFirst = 1;\nconstexpr unsigned kStringBlank = 2;\n"
  "kStringBlank \\(2\\) has no text in [^\n]*second.txt" "${other}")

if(failures)
  message(FATAL_ERROR "string id check:${failures}")
endif()
