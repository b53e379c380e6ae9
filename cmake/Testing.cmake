# Test helpers shared by every folder under tests/.
include(CTest)
if(BUILD_TESTING AND WIN32)
  # The Windows cross build: Debian has no mingw-w64 build of GoogleTest, so it is built here
  # from the sources of Debian's package googletest, with the cross compiler. Every test program
  # links the C++ runtime in, so it runs under wine with nothing beside it but KORDEL.DLL.
  set(TESSARO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${TESSARO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${TESSARO_GOOGLETEST_SOURCE}: "
      "install them with scripts/install-deps.sh --windows (package googletest), or configure "
      "with -DBUILD_TESTING=OFF")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${TESSARO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(target gtest gtest_main gmock gmock_main)
    # Not our code: its warnings are not errors here.
    target_compile_options(${target} PRIVATE -w)
  endforeach()
  include(GoogleTest)
elseif(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# The Python 3 of the tests that are scripts. Found as a program: FindPython3 asks the
# interpreter about itself several times, which would cost every configure seconds.
if(BUILD_TESTING AND NOT WIN32)
  find_program(TESSARO_PYTHON3 NAMES python3 REQUIRED)
endif()

# tessaro_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=VALUE ...])
# One GoogleTest executable; every TEST becomes its own CTest case. In the Windows cross build
# the executable is one CTest case that runs all its tests under wine: starting wine for every
# test would cost more than the tests.
function(tessaro_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(WIN32)
    if(MINGW)
      target_link_options(${name} PRIVATE -static)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}" TIMEOUT 120)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${T_ENV}" TIMEOUT 120)
  endif()
endfunction()

# tessaro_add_subfolders([FOLDER])
# Adds every folder below the current one (or below FOLDER, relative to it) that holds a
# CMakeLists.txt, in sorted order. Such folders never add subfolders of their own.
function(tessaro_add_subfolders)
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 0)
    set(base ${CMAKE_CURRENT_SOURCE_DIR}/${ARGV0})
  endif()
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${base}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/${rel})
  endforeach()
endfunction()
