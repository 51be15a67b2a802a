# The Windows program: GUI subsystem (no console window opens when a movie or a batch file starts
# it), a version resource that Explorer shows, and a manifest (runs as the invoking user).
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/swfhelper.manifest.in
               ${PROJECT_BINARY_DIR}/swfhelper.manifest @ONLY)
set(SWFHELPER_MANIFEST ${PROJECT_BINARY_DIR}/swfhelper.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/swfhelper.rc.in ${PROJECT_BINARY_DIR}/swfhelper.rc
               @ONLY)
target_sources(swfhelper PRIVATE ${PROJECT_BINARY_DIR}/swfhelper.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/swfhelper.rc APPEND PROPERTY OBJECT_DEPENDS
             ${SWFHELPER_MANIFEST})
target_link_options(swfhelper PRIVATE -mwindows)
