# Installation and packages; see docs/release.md. Install components:
#   manual   the manual page (not on Windows)
#   program  the program as built (statically linked in optimised builds), LICENSE and NEWS:
#            what `cmake --install` installs and what the .tar.gz and the Windows .zip hold
#   deb      release builds on Linux: the program linked dynamically against the C library, as
#            Debian wants it (its security updates must reach the program), with Debian's
#            copyright and changelog files; only the .deb installs it
include(GNUInstallDirs)
set(SWFHELPER_COPYRIGHT "Copyright (c) 2026 the swfhelper developers")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/swfhelper)
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)

if(WIN32)
  install(TARGETS swfhelper RUNTIME DESTINATION . COMPONENT program)
  # Windows readers (Notepad before Windows 10) need CR LF line ends.
  foreach(text IN ITEMS README-windows.txt:README.txt ../LICENSE:LICENSE.txt ../NEWS:NEWS.txt)
    string(REPLACE ":" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/packaging/${source} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(CONFIGURE OUTPUT ${packaging_dir}/${target} CONTENT "${content}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/${source})
    install(FILES ${packaging_dir}/${target} DESTINATION . COMPONENT program)
  endforeach()
else()
  install(TARGETS swfhelper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES LICENSE NEWS DESTINATION ${doc_dir} COMPONENT program)

  # The installed manual page carries the project version and the date of the sources.
  file(READ man/swfhelper.1 man_page)
  string(TIMESTAMP man_date "%Y-%m-%d" UTC)
  string(REGEX REPLACE "\\.TH SWFHELPER 1 \"[^\"]*\" \"swfhelper [0-9.]+\""
         ".TH SWFHELPER 1 \"${man_date}\" \"swfhelper ${PROJECT_VERSION}\"" man_page "${man_page}")
  file(CONFIGURE OUTPUT man/swfhelper.1 CONTENT "${man_page}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/swfhelper.1)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(
    OUTPUT man/swfhelper.1.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c swfhelper.1 > swfhelper.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/swfhelper.1
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man
    VERBATIM)
  add_custom_target(manpage ALL DEPENDS man/swfhelper.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/swfhelper.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual)

  # swfhelper-web (built with the preset web), for page authors: its two files, the command that
  # writes a site's index of names, this project's license and that of the emscripten runtime and
  # C/C++ libraries inside the module (Debian's copyright file of emscripten). The .tar.gz
  # carries them (component web); the .deb the same files, the license texts in its doc folder.
  set(SWFHELPER_WEB_FILES "${PROJECT_SOURCE_DIR}/build/web/src/web" CACHE PATH
      "Where swfhelper-web.js and swfhelper-sw.js lie (cmake --build --preset web)")
  set(SWFHELPER_WEB_RUNTIME_LICENSE /usr/share/doc/emscripten/copyright CACHE FILEPATH
      "The license text of the emscripten runtime in swfhelper-web.js")
  if(SWFHELPER_RELEASE)
    if(NOT EXISTS "${SWFHELPER_WEB_FILES}/swfhelper-web.js" OR
       NOT EXISTS "${SWFHELPER_WEB_FILES}/swfhelper-web-index.py" OR
       NOT EXISTS "${SWFHELPER_WEB_RUNTIME_LICENSE}")
      message(FATAL_ERROR "The .tar.gz carries swfhelper-web: build it first (cmake --preset web && "
                          "cmake --build --preset web), or give its folder with -DSWFHELPER_WEB_FILES=DIR.")
    endif()
    set(web_destination ${CMAKE_INSTALL_DATADIR}/swfhelper-web)
    install(FILES ${SWFHELPER_WEB_FILES}/swfhelper-web.js ${SWFHELPER_WEB_FILES}/swfhelper-sw.js
            ${SWFHELPER_WEB_FILES}/swfhelper-web-index.py LICENSE
            DESTINATION ${web_destination} COMPONENT web EXCLUDE_FROM_ALL)
    install(FILES ${SWFHELPER_WEB_RUNTIME_LICENSE} DESTINATION ${web_destination}
            RENAME LICENSE-emscripten COMPONENT web EXCLUDE_FROM_ALL)
    install(FILES ${SWFHELPER_WEB_FILES}/swfhelper-web.js ${SWFHELPER_WEB_FILES}/swfhelper-sw.js
            ${SWFHELPER_WEB_FILES}/swfhelper-web-index.py
            DESTINATION ${web_destination} COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES ${SWFHELPER_WEB_RUNTIME_LICENSE} DESTINATION ${doc_dir}/swfhelper-web
            RENAME LICENSE-emscripten COMPONENT deb EXCLUDE_FROM_ALL)

    # The .deb's program: glibc shared, the C++ and GCC run-times still linked in (loading
    # libstdc++ would cost more than a whole command; see bench/README.md).
    add_executable(swfhelper_deb src/main.cpp)
    target_link_libraries(swfhelper_deb PRIVATE swfplatform)
    target_link_options(swfhelper_deb PRIVATE -static-libstdc++ -static-libgcc -Wl,-z,relro)
    set_target_properties(swfhelper_deb PROPERTIES OUTPUT_NAME swfhelper
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/deb)
    install(TARGETS swfhelper_deb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT deb
            EXCLUDE_FROM_ALL)

    string(TIMESTAMP SWFHELPER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(packaging/debian-copyright.in ${packaging_dir}/copyright @ONLY)
    configure_file(packaging/debian-changelog.in ${packaging_dir}/changelog @ONLY)
    add_custom_command(
      OUTPUT ${packaging_dir}/changelog.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c changelog > changelog.gz
      DEPENDS ${packaging_dir}/changelog
      WORKING_DIRECTORY ${packaging_dir}
      VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${packaging_dir}/changelog.gz)
    install(FILES ${packaging_dir}/copyright ${packaging_dir}/changelog.gz DESTINATION ${doc_dir}
            COMPONENT deb EXCLUDE_FROM_ALL)
  endif()
endif()

set(CPACK_PACKAGE_NAME swfhelper)
set(CPACK_PACKAGE_VENDOR "the swfhelper developers")
set(CPACK_PACKAGE_CONTACT "${SWFHELPER_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps score lists and settings of Flash movies in text files")
file(READ packaging/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_HOMEPAGE_URL "${SWFHELPER_WEB_ADDRESS}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_DATE_EPOCH ${SWFHELPER_SOURCE_DATE_EPOCH})
set(CPACK_SWFHELPER_RELEASE ${SWFHELPER_RELEASE})
set(CPACK_SWFHELPER_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_stage.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "swfhelper-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME
      "swfhelper-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends is worked out from the program (the C library).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # swfhelper-web-index.py, for page authors, runs with Python 3.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3)
endif()
include(CPack)
