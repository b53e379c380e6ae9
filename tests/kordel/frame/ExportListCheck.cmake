# The build's check of kordel.h against exports.txt (cmake/KordelExports.cmake), run on altered
# copies of the two files: each disagreement fails and is named; a new export added to both
# passes and lands in every generated file at its ordinal.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P ExportListCheck.cmake
cmake_minimum_required(VERSION 3.25)

set(script ${SOURCE_DIR}/cmake/KordelExports.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${SOURCE_DIR}/kordel/exports.txt list_text)
# The ordinal after the last one of the list.
string(REGEX MATCHALL "\n[0-9]+ " list_ordinals "\n${list_text}")
list(LENGTH list_ordinals list_length)
math(EXPR next "${list_length} + 1")

file(READ ${SOURCE_DIR}/kordel/include/kordel.h header_text)

# Runs the generator on the given list and header texts; sets run_result, run_output and
# run_dir (where the files would be) in the caller.
function(run_generator case list header decoration)
  set(dir ${WORK_DIR}/${case})
  file(MAKE_DIRECTORY ${dir}/out/kordel)
  file(WRITE ${dir}/exports.txt "${list}")
  file(WRITE ${dir}/kordel.h "${header}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${dir}/exports.txt -DHEADER=${dir}/kordel.h
      -DOUTPUT_DIR=${dir}/out -DDECORATION=${decoration} -DDLL_NAME=KORDEL.dll -P ${script}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(run_result ${result} PARENT_SCOPE)
  set(run_output "${out}" PARENT_SCOPE)
  set(run_dir ${dir}/out PARENT_SCOPE)
endfunction()

function(add_failure text)
  set_property(GLOBAL APPEND_STRING PROPERTY export_check_failures "${text}\n")
endfunction()

# The check must fail, name the disagreement (a regular expression) and write nothing.
function(expect_failure case list header needle)
  run_generator(${case} "${list}" "${header}" stdcall)
  if(run_result EQUAL 0)
    add_failure("${case}: the check passed")
  elseif(NOT run_output MATCHES "${needle}")
    add_failure("${case}: the message does not name '${needle}':\n${run_output}")
  endif()
  if(EXISTS ${run_dir}/kordel.def)
    add_failure("${case}: files were written although the check failed")
  endif()
endfunction()

# The generator must pass and each file must hold its text.
function(expect_files case list header decoration)
  run_generator(${case} "${list}" "${header}" ${decoration})
  if(NOT run_result EQUAL 0)
    add_failure("${case}: the check failed:\n${run_output}")
    return()
  endif()
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs file needle)
    file(READ ${run_dir}/${file} text)
    string(FIND "${text}" "${needle}" at)
    if(at EQUAL -1)
      add_failure("${case}: ${file} lacks '${needle}'")
    endif()
  endwhile()
endfunction()

# The files as they are.
expect_files(as_is "${list_text}" "${header_text}" stdcall
  kordel.def "\"OPENCOM\" = \"OPENCOM@4\" @1\n"
  kordel-implib.def "\"OPENCOM@4\" @1\n")

# kordel.h declares a function the list lacks.
string(REPLACE "#endif /* KORDEL_H */"
  "KORDEL_API int32_t KORDEL_CALL UNLISTED(int32_t a);\n#endif /* KORDEL_H */"
  extra_header "${header_text}")
expect_failure(declared_not_listed "${list_text}" "${extra_header}" "declares UNLISTED")

# The list names a function kordel.h lacks.
expect_failure(listed_not_declared "${list_text}${next} MISSING 0\n" "${header_text}"
  "lists MISSING")

# A declaration the check cannot read (no KORDEL_CALL) is refused, not skipped.
string(REPLACE "#endif /* KORDEL_H */" "int32_t PLAIN(void);\n#endif /* KORDEL_H */"
  plain_header "${header_text}")
expect_failure(plain_declaration "${list_text}" "${plain_header}" "PLAIN")

# Argument bytes that differ from the declaration.
string(REPLACE "\n9 TIMEOUT 4\n" "\n9 TIMEOUT 8\n" wrong_bytes "${list_text}")
expect_failure(wrong_bytes "${wrong_bytes}" "${header_text}" "TIMEOUT: [^\n]* gives 8")

# A gap in the ordinals, and a name listed twice.
string(REPLACE "\n2 CLOSECOM 0\n" "\n3 CLOSECOM 0\n" gap "${list_text}")
expect_failure(ordinal_gap "${gap}" "${header_text}" "CLOSECOM has ordinal 3, expected 2")
expect_failure(listed_twice "${list_text}${next} RC 0\n" "${header_text}" "RC is listed twice")

# One new export on both sides passes, on 32-bit and 64-bit alike, and lands in every file.
string(REPLACE "#endif /* KORDEL_H */"
  "KORDEL_API int32_t KORDEL_CALL KORDEL_NewExport(char* buffer, int32_t size);\n#endif /* KORDEL_H */"
  grown_header "${header_text}")
set(grown_list "${list_text}${next} KORDEL_NewExport 8\n")
expect_files(grown "${grown_list}" "${grown_header}" stdcall
  kordel.def "\"KORDEL_NewExport\" = \"KORDEL_NewExport@8\" @${next}\n"
  kordel-implib.def "\"KORDEL_NewExport@8\" @${next}\n"
  kordel/ExportTable.h "{${next}, \"KORDEL_NewExport\", 8},")
file(READ ${WORK_DIR}/grown/out/kordel.map grown_map)
if(NOT grown_map MATCHES "\n    KORDEL_NewExport;\n  local:")
  add_failure("grown: kordel.map does not end its names with KORDEL_NewExport:\n${grown_map}")
endif()
expect_files(grown64 "${grown_list}" "${grown_header}" none
  kordel.def "\n    \"OPENCOM\" @1\n"
  kordel.def "\n    \"KORDEL_NewExport\" @${next}\n"
  kordel-implib.def "\n    \"KORDEL_NewExport\" @${next}\n")

file(REMOVE_RECURSE ${WORK_DIR})
get_property(failures GLOBAL PROPERTY export_check_failures)
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the export list check refuses every disagreement and accepts a new export")
