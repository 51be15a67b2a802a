# Cross-compiles for 32-bit Windows with MinGW-w64 (Debian package mingw-w64). 32-bit programs
# cannot run on this machine (no 32-bit Wine), so this build is checked but not run.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SWFHELPER_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
