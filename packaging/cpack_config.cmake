# Read by cpack once per package format (CPACK_PROJECT_CONFIG_FILE).

# Packages name who publishes them: only a release build makes them (docs/release.md).
if(NOT CPACK_SWFHELPER_RELEASE)
  message(FATAL_ERROR
    "Packages are made from a release build, which names its web address and maintainer:\n"
    "  cmake --preset package -DSWFHELPER_WEB_ADDRESS=https://your.site/swfhelper \\\n"
    "        -DSWFHELPER_PACKAGE_CONTACT=\"Your Name <you@your.site>\"\n"
    "  cmake --build --preset package && (cd build/package && cpack)")
endif()

# Every time stamp CPack writes (archive members, compressor headers) is the sources' date.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SOURCE_DATE_EPOCH}")

# What each package holds (install components, see cmake/packages.cmake).
set(build "${CPACK_SWFHELPER_BINARY_DIR}")
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};swfhelper;manual;/;${build};swfhelper;deb;/")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${build};swfhelper;manual;/;${build};swfhelper;program;/;${build};swfhelper;web;/")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};swfhelper;program;/")
endif()
