# KORDEL's export files, written from the one export list, kordel/exports.txt, after checking it
# against the declarations of kordel.h. Run in script mode by the build (kordel/CMakeLists.txt):
#
#   cmake -DEXPORTS=exports.txt -DHEADER=kordel.h -DOUTPUT_DIR=dir -DDECORATION=stdcall|none
#         -DDLL_NAME=KORDEL.dll -P KordelExports.cmake
#
# Writes into OUTPUT_DIR:
#   kordel.def         the DLL's export table: every name undecorated at its ordinal
#   kordel-implib.def  the import library's: the names as a caller's compiler spells them
#                      (with stdcall decoration NAME@bytes), so kordel.h's declarations link
#   kordel.map         the version script of libkordel.so: the names, nothing else visible
#   kordel/ExportTable.h  the list as a C++ table, for the tests
# DECORATION is stdcall for 32-bit Windows (the documented target; also used on Linux, where the
# .def files only serve the tests) and none for 64-bit Windows, which has one calling convention.
#
# Fails, naming each difference, when the list is malformed (ordinals not 1..N in order, a name
# twice, argument bytes not a multiple of 4), when kordel.h declares a function the list lacks
# or the list names one kordel.h does not declare, or when a function's argument bytes differ
# from its declaration's. Nothing is written then.
cmake_minimum_required(VERSION 3.25)

foreach(var EXPORTS HEADER OUTPUT_DIR DECORATION DLL_NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "KordelExports.cmake: -D${var}=... is required")
  endif()
endforeach()
if(NOT DECORATION MATCHES "^(stdcall|none)$")
  message(FATAL_ERROR "KordelExports.cmake: DECORATION must be stdcall or none, not '${DECORATION}'")
endif()

set(errors "")
macro(kordel_error text)
  string(APPEND errors "  ${text}\n")
endmacro()

# ---- The list: "ordinal name bytes" per line; # starts a comment line. ------------------------
file(STRINGS "${EXPORTS}" list_lines)
set(names "")
set(expected_ordinal 1)
foreach(line IN LISTS list_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)$")
    kordel_error("${EXPORTS}: not 'ordinal name bytes': ${line}")
    continue()
  endif()
  set(ordinal ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(bytes ${CMAKE_MATCH_3})
  if(NOT ordinal EQUAL expected_ordinal)
    kordel_error("${EXPORTS}: ${name} has ordinal ${ordinal}, expected ${expected_ordinal} (ordinals run 1..N in order)")
  endif()
  math(EXPR expected_ordinal "${expected_ordinal} + 1")
  math(EXPR rest "${bytes} % 4")
  if(NOT rest EQUAL 0)
    kordel_error("${EXPORTS}: ${name} has ${bytes} argument bytes, not a multiple of 4")
  endif()
  if(name IN_LIST names)
    kordel_error("${EXPORTS}: ${name} is listed twice")
  endif()
  list(APPEND names ${name})
  set(list_ordinal_${name} ${ordinal})
  set(list_bytes_${name} ${bytes})
endforeach()
list(LENGTH names count)
if(count EQUAL 0)
  kordel_error("${EXPORTS}: the list is empty")
endif()

# ---- kordel.h: every function declaration, its name and the stack bytes of its arguments on
# 32-bit Windows (pointers and integers of up to 32 bits take 4, doubles and 64-bit integers 8). --------
file(READ "${HEADER}" header)
# Comments and preprocessor lines go first; what is left are declarations, split at ';'.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " header "${header}")
string(REGEX REPLACE "//[^\n]*" " " header "${header}")
string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\n" header "${header}")
string(REGEX REPLACE "[ \t\r\n]+" " " header "${header}")
string(REPLACE ";" "\n" statements "${header}")
string(REGEX MATCHALL "[^\n]+" statements "${statements}")
set(declared "")
foreach(statement IN LISTS statements)
  if(NOT statement MATCHES "\\(")
    continue()
  endif()
  if(NOT statement MATCHES "KORDEL_API [^(]* KORDEL_CALL ([A-Za-z_][A-Za-z0-9_]*) ?\\(([^()]*)\\) ?$")
    string(STRIP "${statement}" statement)
    kordel_error("${HEADER}: a declaration not of the form 'KORDEL_API type KORDEL_CALL NAME(...)': ${statement}")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" parameters)
  set(bytes 0)
  if(NOT parameters STREQUAL "" AND NOT parameters STREQUAL "void")
    string(REPLACE "," ";" parameters "${parameters}")
    foreach(parameter IN LISTS parameters)
      string(STRIP "${parameter}" parameter)
      if(parameter MATCHES "\\*")
        math(EXPR bytes "${bytes} + 4")
      elseif(parameter MATCHES "^(const )?(u?int(8|16|32)_t|u?intptr_t|size_t|ptrdiff_t|char|signed char|unsigned char|short|unsigned short|int|unsigned|unsigned int|long|unsigned long|bool|_Bool)( [A-Za-z_][A-Za-z0-9_]*)?$")
        # Smaller integers take a whole 4-byte slot on the stack.
        math(EXPR bytes "${bytes} + 4")
      elseif(parameter MATCHES "^(const )?(u?int64_t|double|long long|unsigned long long)( [A-Za-z_][A-Za-z0-9_]*)?$")
        math(EXPR bytes "${bytes} + 8")
      else()
        kordel_error("${HEADER}: ${name}: cannot tell the size of the argument '${parameter}'")
      endif()
    endforeach()
  endif()
  if(name IN_LIST declared)
    kordel_error("${HEADER}: ${name} is declared twice")
  endif()
  list(APPEND declared ${name})
  set(header_bytes_${name} ${bytes})
endforeach()

foreach(name IN LISTS declared)
  if(NOT name IN_LIST names)
    kordel_error("${HEADER} declares ${name}, which ${EXPORTS} does not list")
  elseif(NOT header_bytes_${name} EQUAL list_bytes_${name})
    kordel_error("${name}: ${EXPORTS} gives ${list_bytes_${name}} argument bytes, ${HEADER} declares ${header_bytes_${name}}")
  endif()
endforeach()
foreach(name IN LISTS names)
  if(NOT name IN_LIST declared)
    kordel_error("${EXPORTS} lists ${name}, which ${HEADER} does not declare")
  endif()
endforeach()

if(NOT errors STREQUAL "")
  message(FATAL_ERROR "KORDEL's export list and kordel.h disagree:\n${errors}")
endif()

# ---- The files. ------------------------------------------------------------------------------
# Names are quoted in the .def files: the linker and dlltool read VERSION (and others) as
# keywords.
set(def "; The export table of ${DLL_NAME}: every name undecorated, at its ordinal.\n")
set(implib "; The import library of ${DLL_NAME}: each name as kordel.h's declaration spells it\n")
if(DECORATION STREQUAL "stdcall")
  string(APPEND def "; Each stdcall function is exported under its plain name as an alias of its decorated one.\n")
  string(APPEND implib "; for the linker (stdcall: NAME@bytes); dlltool --kill-at imports the plain name.\n")
else()
  string(APPEND implib "; for the linker.\n")
endif()
string(APPEND def "; Generated from exports.txt by cmake/KordelExports.cmake.\nLIBRARY kordel.dll\nEXPORTS\n")
string(APPEND implib "; Generated from exports.txt by cmake/KordelExports.cmake.\nLIBRARY \"${DLL_NAME}\"\nEXPORTS\n")
set(map "/* The names libkordel.so exports, in ordinal order. Nothing else is visible.\n   Generated from exports.txt by cmake/KordelExports.cmake. */\n{\n  global:\n")
set(table "// The export list, kordel/exports.txt, as a table. Generated by cmake/KordelExports.cmake.\n#pragma once\n\nnamespace kordel::exports {\n\nstruct Entry {\n    int ordinal;\n    const char* name;\n    int argumentBytes;\n};\n\ninline constexpr Entry kTable[] = {\n")
foreach(name IN LISTS names)
  set(ordinal ${list_ordinal_${name}})
  set(bytes ${list_bytes_${name}})
  if(DECORATION STREQUAL "stdcall")
    string(APPEND def "    \"${name}\" = \"${name}@${bytes}\" @${ordinal}\n")
    string(APPEND implib "    \"${name}@${bytes}\" @${ordinal}\n")
  else()
    string(APPEND def "    \"${name}\" @${ordinal}\n")
    string(APPEND implib "    \"${name}\" @${ordinal}\n")
  endif()
  string(APPEND map "    ${name};\n")
  string(APPEND table "    {${ordinal}, \"${name}\", ${bytes}},\n")
endforeach()
string(APPEND map "  local:\n    *;\n};\n")
string(APPEND table "};\n\n}  // namespace kordel::exports\n")

file(WRITE "${OUTPUT_DIR}/kordel.def" "${def}")
file(WRITE "${OUTPUT_DIR}/kordel-implib.def" "${implib}")
file(WRITE "${OUTPUT_DIR}/kordel.map" "${map}")
file(WRITE "${OUTPUT_DIR}/kordel/ExportTable.h" "${table}")
