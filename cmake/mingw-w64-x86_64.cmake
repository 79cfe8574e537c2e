# Cross-compiles for 64-bit Windows with MinGW-w64 and runs the results under Wine.
# The posix thread variant is needed: GoogleTest does not build with the win32 one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOCKWELL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOCKWELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOCKWELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOCKWELL_MINGW_TRIPLET}-windres)

# Libraries built for this target outside the compiler's own tree (scripts/windows-deps.sh).
set(TOCKWELL_MINGW_DEPS "" CACHE PATH "Prefix of the libraries built for MinGW")
set(CMAKE_FIND_ROOT_PATH /usr/${TOCKWELL_MINGW_TRIPLET} ${TOCKWELL_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the executables then run under Wine without MinGW's DLLs on its path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine64 itself, not the wine wrapper script, so CTest sees the program's own exit status.
find_program(TOCKWELL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT TOCKWELL_WINE64)
  find_program(TOCKWELL_WINE64 NAMES wine64 wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOCKWELL_WINE64})
