#!/bin/sh
# Checks a built Windows program file: check_exe.sh OBJDUMP PROGRAM
# - it is a GUI-subsystem program (no console window opens when it starts);
# - it imports only DLLs that every Windows has, so it runs as a single file: the C, C++ and
#   thread run-times of MinGW (libstdc++, libgcc, libwinpthread) are linked in.
set -eu
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
status=0

subsystem=$(printf '%s\n' "$headers" | awk '$1 == "Subsystem" {print $2}')
if [ "$subsystem" != "00000002" ]; then
  echo "FAIL: $program: subsystem $subsystem, expected 00000002 (Windows GUI)"
  status=1
fi

imports=$(printf '%s\n' "$headers" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
if [ -z "$imports" ]; then
  echo "FAIL: $program: no import table found"
  status=1
fi
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | msvcrt.dll | ntdll.dll) ;;
    *)
      echo "FAIL: $program imports $dll, which Windows does not bring along"
      status=1
      ;;
  esac
done
[ $status -eq 0 ] && echo "ok: $program: Windows GUI, imports" $imports
exit $status
