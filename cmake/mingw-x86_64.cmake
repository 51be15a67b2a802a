# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian package mingw-w64). The programs run
# here under Wine: tests go through cmake/wine-run.sh, in a Wine prefix inside the build tree.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SWFHELPER_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
