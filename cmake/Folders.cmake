# Each folder of Tessaro is one library target. Its headers are reached as "folder/Name.h"
# through an include root that holds only that folder, so a file can include another folder's
# header only when its target links that folder's target: an undeclared arrow fails the build.
#
# tessaro_folder_library(TARGET FOLDER [STATIC|INTERFACE] SOURCES ... LINKS ...)
function(tessaro_folder_library target folder)
  cmake_parse_arguments(F "INTERFACE" "" "SOURCES;LINKS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  if(F_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${F_LINKS})
  else()
    add_library(${target} STATIC ${F_SOURCES})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${F_LINKS})
  endif()
endfunction()
