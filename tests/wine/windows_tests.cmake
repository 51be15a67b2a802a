# Checks of the Windows program beyond the unit tests. Included from tests/CMakeLists.txt when
# building for Windows. Tests that start Windows programs run under Wine (64-bit build only) and
# need an X display, since the program shows message boxes: run ctest under xvfb-run -a.
enable_language(C)

# Starts a program with an exact command line and reads and closes the boxes it shows.
add_executable(swf_launch ${CMAKE_CURRENT_LIST_DIR}/launch.c)
target_link_libraries(swf_launch PRIVATE version gdi32 shell32)

# Every build, 32-bit too: a GUI program that needs no DLL beside it, with its manifest and
# version resource; every import exists in the oldest Windows it is built for.
add_test(NAME windows.program_file
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_exe.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:swfhelper>
                 ${SWFHELPER_EXECUTION_LEVEL} ${PROJECT_VERSION})
add_test(NAME windows.imports
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:swfhelper> ${SWFHELPER_WINDOWS_FLOOR}
                 ${CMAKE_CURRENT_LIST_DIR}/windows_imports.tsv)

if(NOT can_run_tests)
  return()
endif()

set(wine_run ${CMAKE_CROSSCOMPILING_EMULATOR})
list(JOIN wine_run " " wine_run_words)
list(GET wine_run 0 wine_run_script)
list(GET wine_run 1 wine_prefix)

# Wine's server, services and desktop start before every test that runs a Windows program and end
# after the last (wine_session.sh says why); each such test requires the fixture wine_session.
add_test(NAME windows.wine_session_start
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh start ${wine_run_script}
                 ${wine_prefix} $<TARGET_FILE:swf_launch>)
add_test(NAME windows.wine_session_end
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh end ${wine_prefix}
                 ${PROJECT_BINARY_DIR}/wine-locales ${PROJECT_BINARY_DIR}/wine-second)
set_tests_properties(windows.wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 600)
set_tests_properties(windows.wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session)

add_test(NAME windows.version_info
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/version_info_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper> ${PROJECT_VERSION})

add_test(NAME windows.command_line
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/command_line_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper>)

# Locales apart from the German one of the other tests: a Wine prefix and Linux locales of its own.
add_test(NAME windows.text
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/text_test.sh ${wine_run_script}
                 ${PROJECT_BINARY_DIR}/wine-locales $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper> ${PROJECT_BINARY_DIR}/locales
                 ${PROJECT_SOURCE_DIR}/docs/windows.md)

add_test(NAME windows.message_boxes
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/message_box_test.sh ${wine_run}
                 $<TARGET_FILE:swfhelper> ${PROJECT_BINARY_DIR}/artifacts ${PROJECT_VERSION}
                 ${SWFHELPER_WEB_ADDRESS})

# The end-to-end table, built for this machine by the dev preset, run against the Windows program.
set(SWFHELPER_HOST_E2E_TESTS ${PROJECT_SOURCE_DIR}/build/dev/tests/swf_e2e_tests CACHE FILEPATH
    "The end-to-end tests built for this machine (cmake --build --preset dev)")
add_test(NAME windows.e2e COMMAND ${SWFHELPER_HOST_E2E_TESTS})
set_tests_properties(windows.e2e PROPERTIES
  REQUIRED_FILES ${SWFHELPER_HOST_E2E_TESTS}
  ENVIRONMENT "SWFHELPER_EXE=$<TARGET_FILE:swfhelper>;SWFHELPER_LAUNCHER=${wine_run_words} $<TARGET_FILE:swf_launch>")

# Holds the lock of a list through the program's own platform code, for the lock tests.
add_executable(swf_lock_holder ${CMAKE_CURRENT_LIST_DIR}/lock_holder.cpp)
target_link_libraries(swf_lock_holder PRIVATE swfplatform)

add_test(NAME windows.lock_spellings
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lock_spelling_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper> $<TARGET_FILE:swf_lock_holder>)

add_test(NAME windows.read_only_folder
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/read_only_folder_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper> $<TARGET_FILE:swf_lock_holder>)
set_tests_properties(windows.read_only_folder PROPERTIES SKIP_RETURN_CODE 77)

add_test(NAME windows.attributes_kept
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/attributes_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper>)

# Two Wine prefixes (two PCs) and the Linux program of the dev preset on one shared folder.
set(SWFHELPER_HOST_PROGRAM ${PROJECT_SOURCE_DIR}/build/dev/swfhelper CACHE FILEPATH
    "The program built for this machine (cmake --build --preset dev)")
add_test(NAME windows.shared_folder
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/shared_folder_test.sh ${wine_run}
                 ${PROJECT_BINARY_DIR}/wine-second $<TARGET_FILE:swf_launch>
                 $<TARGET_FILE:swfhelper> ${SWFHELPER_HOST_PROGRAM})
set_tests_properties(windows.shared_folder PROPERTIES REQUIRED_FILES ${SWFHELPER_HOST_PROGRAM})

# The box test finds boxes by their title on the display, so no other test may show boxes then.
# (The launcher tells its own program's boxes from others'.)
set_tests_properties(windows.e2e PROPERTIES RESOURCE_LOCK boxes_e2e)
set_tests_properties(windows.command_line PROPERTIES RESOURCE_LOCK boxes_command_line)
set_tests_properties(windows.lock_spellings PROPERTIES RESOURCE_LOCK boxes_lock_spellings)
set_tests_properties(windows.shared_folder PROPERTIES RESOURCE_LOCK boxes_shared_folder)
set_tests_properties(windows.read_only_folder PROPERTIES RESOURCE_LOCK boxes_read_only_folder)
# The text test puts a topmost window over the whole display, and its pixels over other boxes.
set_tests_properties(windows.message_boxes windows.text PROPERTIES
  RESOURCE_LOCK
  "boxes_e2e;boxes_command_line;boxes_lock_spellings;boxes_shared_folder;boxes_read_only_folder")

# Names in a folder shared with Linux: case twins, a list moved aside, links, a folder.
add_test(NAME windows.list_names
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/list_names_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper> ${SWFHELPER_HOST_PROGRAM})
set_tests_properties(windows.list_names PROPERTIES RESOURCE_LOCK boxes_list_names TIMEOUT 300
                     REQUIRED_FILES ${SWFHELPER_HOST_PROGRAM})

# A list written in place on a full disk stays as it was (needs root for a loop mount, else skipped).
add_test(NAME windows.in_place_full_disk
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/in_place_full_disk_test.sh ${wine_run}
                 $<TARGET_FILE:swf_launch> $<TARGET_FILE:swfhelper>)
set_tests_properties(windows.in_place_full_disk PROPERTIES
  SKIP_RETURN_CODE 77 RESOURCE_LOCK boxes_in_place_full_disk TIMEOUT 300)
# The box and text tests look at the whole display: none of the tests above shows a box meanwhile.
set_property(TEST windows.message_boxes windows.text APPEND PROPERTY RESOURCE_LOCK
             boxes_list_names boxes_in_place_full_disk)

# Every test that runs a Windows program runs in the Wine session. Timeouts: a hang costs minutes.
set_tests_properties(windows.version_info windows.command_line windows.text windows.message_boxes
                     windows.e2e windows.lock_spellings windows.read_only_folder
                     windows.attributes_kept windows.shared_folder
                     windows.list_names windows.in_place_full_disk
                     PROPERTIES FIXTURES_REQUIRED wine_session)
set_tests_properties(windows.text windows.e2e windows.shared_folder PROPERTIES TIMEOUT 900)
