# Shared part of the MinGW-w64 toolchain files; the including file sets SWFHELPER_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)

# The "posix" compilers: a C++ standard library with std::thread and std::mutex.
set(CMAKE_C_COMPILER ${SWFHELPER_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SWFHELPER_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SWFHELPER_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${SWFHELPER_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${SWFHELPER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is one self-contained file: the C, C++ and thread run-times are linked in, so it
# needs nothing but the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC 12 warns falsely about overlapping copies inside std::string's operator+ at -O2 and above
# (GCC bug 105329); with warnings as errors that would stop the optimised build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
