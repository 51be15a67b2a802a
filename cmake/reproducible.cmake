# Builds from the same commit give the same bytes, wherever they are made: no build path goes
# into an output, and every time stamp is SOURCE_DATE_EPOCH (from the environment, else the
# commit's date, taken when the build is configured). See docs/release.md.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(SWFHELPER_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE SWFHELPER_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT SWFHELPER_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    # A source tree without its history (e.g. an unpacked archive) and no SOURCE_DATE_EPOCH:
    # a fixed day (2026-12-15), so the outputs stay the same from build to build.
    set(SWFHELPER_SOURCE_DATE_EPOCH 1797292800)
  endif()
endif()

# __FILE__ and debug information name files relative to the source tree.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

# string(TIMESTAMP) of this configure run (manual page, Debian changelog) reads it from here.
set(ENV{SOURCE_DATE_EPOCH} ${SWFHELPER_SOURCE_DATE_EPOCH})
