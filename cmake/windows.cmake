# The Windows program: GUI subsystem (no console window opens when a movie or a batch file starts
# it), a version resource that Explorer shows, and a manifest.
enable_language(RC)

# The oldest Windows each program runs on (docs/windows.md): 32-bit Windows XP SP3 (5.1), 64-bit
# Windows XP x64 (5.2). The PE header says so, and tests/wine/check_imports.sh holds every
# imported function to it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SWFHELPER_WINDOWS_FLOOR 5.1)
  # No execution level: Windows then redirects writes of this 32-bit program under Program Files
  # to the user's VirtualStore, where the projector (also 32-bit) reads them back.
  set(SWFHELPER_EXECUTION_LEVEL none)
  set(SWFHELPER_TRUST_INFO "")
else()
  set(SWFHELPER_WINDOWS_FLOOR 5.2)
  # 64-bit programs are never redirected; they run as the invoking user.
  set(SWFHELPER_EXECUTION_LEVEL asInvoker)
  set(SWFHELPER_TRUST_INFO [[
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>]])
endif()
string(REPLACE "." ";" floor_parts ${SWFHELPER_WINDOWS_FLOOR})
list(GET floor_parts 0 floor_major)
list(GET floor_parts 1 floor_minor)

configure_file(${PROJECT_SOURCE_DIR}/src/platform/swfhelper.manifest.in
               ${PROJECT_BINARY_DIR}/swfhelper.manifest @ONLY)
# The resource script names the manifest relative to itself: no build path in the program.
set(SWFHELPER_MANIFEST swfhelper.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/swfhelper.rc.in ${PROJECT_BINARY_DIR}/swfhelper.rc
               @ONLY)
target_sources(swfhelper PRIVATE ${PROJECT_BINARY_DIR}/swfhelper.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/swfhelper.rc APPEND PROPERTY OBJECT_DEPENDS
             ${PROJECT_BINARY_DIR}/swfhelper.manifest)
# --no-insert-timestamp: no link time in the header, so two builds give the same bytes.
target_link_options(swfhelper PRIVATE -mwindows
  -Wl,--no-insert-timestamp
  -Wl,--major-os-version,${floor_major},--minor-os-version,${floor_minor}
  -Wl,--major-subsystem-version,${floor_major},--minor-subsystem-version,${floor_minor})

# The program's own GetTickCount64 import entry (see the file): Windows XP has no such function.
# In the program itself, not in the platform library, so that the linker takes it before it looks
# in kernel32's import library.
target_sources(swfhelper PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/win32/tick_count_xp.cpp)
