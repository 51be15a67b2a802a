#!/bin/sh
# Checks a built Windows program file: check_exe.sh OBJDUMP PROGRAM EXECUTION_LEVEL VERSION
# - it is a GUI-subsystem program (no console window opens when it starts);
# - it imports only DLLs that every Windows has, so it runs as a single file: the C, C++ and
#   thread run-times of MinGW (libstdc++, libgcc, libwinpthread) are linked in;
# - its manifest asks for EXECUTION_LEVEL ("none": it names none, so Windows redirects the
#   writes of a 32-bit program under Program Files to the VirtualStore) and keeps the rest;
# - its version resource holds VERSION and the copyright line;
# - no link time stamp in the header (two builds give the same file).
# Needs nothing but binutils, so it also checks the 32-bit program, which cannot run here.
set -eu
objdump=$1
program=$2
execution_level=$3
version=$4
strings=${objdump%objdump}strings
headers=$(TZ=UTC "$objdump" -p "$program")
status=0
fail() {
  echo "FAIL: $program: $*"
  status=1
}

# The manifest is stored as it is (UTF-8 text); the version strings as UTF-16.
manifest=$("$strings" -a -n 8 "$program" | sed -n '/<assembly /,/<\/assembly>/p')
for part in 'name="swfhelper"' "version=\"$version.0\"" 'name="Microsoft.Windows.Common-Controls"' \
  'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"' \
  'supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"' \
  'supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
  case "$manifest" in
    *"$part"*) ;;
    *) fail "manifest lacks $part" ;;
  esac
done
case "$execution_level:$manifest" in
  none:*requestedExecutionLevel*) fail "manifest names an execution level; expected none" ;;
  none:*) ;;
  *:*"requestedExecutionLevel level=\"$execution_level\""*) ;;
  *) fail "manifest does not ask for execution level $execution_level" ;;
esac
# A text as a byte pattern of its UTF-16 form, NUL-terminated as resource strings are.
utf16_pattern() {
  printf '%s\0' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d '\n' |
    sed 's/ \([0-9a-f][0-9a-f]\)/\\x\1/g'
}
for part in "FileVersion" "$version" "Tool für Flash-Anwendungen" \
  "LegalCopyright" "© 2026 die swfhelper-Entwickler, MIT-Lizenz" "swfhelper.exe"; do
  LC_ALL=C grep -qaP "$(utf16_pattern "$part")" "$program" || fail "version resource lacks \"$part\""
done
printf '%s\n' "$headers" | grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' ||
  fail "the header holds a link time stamp: $(printf '%s\n' "$headers" | grep Time/Date)"

subsystem=$(printf '%s\n' "$headers" | awk '$1 == "Subsystem" {print $2}')
[ "$subsystem" = "00000002" ] || fail "subsystem $subsystem, expected 00000002 (Windows GUI)"

imports=$(printf '%s\n' "$headers" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$imports" ] || fail "no import table found"
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | msvcrt.dll | ntdll.dll) ;;
    *)
      fail "imports $dll, which Windows does not bring along"
      ;;
  esac
done
[ $status -eq 0 ] && echo "ok: $program: Windows GUI, manifest (execution level $execution_level)," \
  "version resource, no time stamp, imports" $imports
exit $status
