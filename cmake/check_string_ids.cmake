# Checks a header of named string ids against string tables, as the build runs it before anything
# that includes the header compiles (quenvar_string_ids in QuenvarHelpers.cmake):
#   cmake -DHEADER=<header> -DTABLES=<table>[|<table>...] [-DSTAMP=<file>] -P check_string_ids.cmake
# Every id is written "constexpr unsigned kString<Name> = <id>;" on a line of its own, once; each
# must have a text in every table given (the English ones: other languages fall back to English).
# On success STAMP is written; on failure each fault is printed as "<file>:<line>: ..." and the
# script fails.

if(NOT HEADER OR NOT TABLES)
  message(FATAL_ERROR "usage: cmake -DHEADER=<header> -DTABLES=<table>[|<table>...] [-DSTAMP=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
string(REPLACE "|" ";" TABLES "${TABLES}")

set(faults 0)
macro(fault text)
  message("${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

# A list splits at semicolons, but not after a backslash nor inside square brackets: those
# characters are taken out of text that becomes a list.
macro(plain var)
  string(REGEX REPLACE "[][\\]" "/" ${var} "${${var}}")
  string(REPLACE ";" "<semicolon>" ${var} "${${var}}")
endmacro()

# The header, a line at a time.
file(READ "${HEADER}" content)
plain(content)
string(REPLACE "\n" ";" lines "${content}")
set(names "")
set(ids "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^constexpr unsigned (kString[A-Za-z0-9]+) = ([1-9][0-9]*)<semicolon>")
    set(name "${CMAKE_MATCH_1}")
    set(id "${CMAKE_MATCH_2}")
    if(DEFINED line_of_${name})
      fault("${HEADER}:${number}: ${name} is declared again (first at line ${line_of_${name}})")
    elseif(DEFINED name_of_${id})
      fault("${HEADER}:${number}: ${name} names id ${id}, which ${name_of_${id}} already names")
    endif()
    set(line_of_${name} ${number})
    set(name_of_${id} ${name})
    list(APPEND names ${name})
    list(APPEND ids ${id})
  elseif(line MATCHES "kString[A-Za-z0-9]* *=" OR line MATCHES "^ *(constexpr|enum|#define)")
    # Anything else would be an id the check cannot see.
    fault("${HEADER}:${number}: not of the form \"constexpr unsigned kString<Name> = <id>;\"")
  endif()
endforeach()
if(NOT names)
  fault("${HEADER}: names no string id")
endif()

foreach(table IN LISTS TABLES)
  # The ids that have a text: an id at the start of a line, blanks, then anything but a blank.
  file(READ "${table}" text)
  plain(text)
  string(REGEX MATCHALL "\n[ \t]*[0-9]+[ \t]+[^ \t\r\n]" entries "\n${text}")
  set(present "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "[0-9]+" id "${entry}")
    list(APPEND present ${id})
  endforeach()
  foreach(name id IN ZIP_LISTS names ids)
    list(FIND present ${id} at)
    if(at EQUAL -1)
      fault("${HEADER}:${line_of_${name}}: ${name} (${id}) has no text in ${table}")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${HEADER}: ${faults} string id fault(s); the header and the tables must agree")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
