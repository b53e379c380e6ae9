# The part of the mingw-w64 toolchain files that is the same for both targets; mingw_prefix
# names the target (i686-w64-mingw32, x86_64-w64-mingw32).
# The compilers of the POSIX thread model: GoogleTest needs std::mutex, which the win32 model's
# libstdc++ lacks in GCC 12. Everything is linked statically, so nothing needs winpthread's DLL.
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_DLLTOOL ${mingw_prefix}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the target's packages only (Debian's mingw-w64 zlib, say), never the build
# machine's, whose headers and libraries are Linux ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${mingw_prefix}/lib/pkgconfig:/usr/${mingw_prefix}/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Tests and the programs built with them run under wine, through scripts/wine-run.sh (ctest
# puts it in front of them); scripts/test-windows.sh prepares the wine prefix and the ports.
find_program(KORDEL_WINE wine)
if(KORDEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
endif()
