#!/bin/sh
# Checks that a Windows program runs on the oldest Windows it is built for:
#   check_imports.sh OBJDUMP PROGRAM FLOOR TABLE
# FLOOR is that Windows' version (5.1: XP, 5.2: XP x64). Every function the program imports,
# the C and C++ run-times' included, must be in TABLE (windows_imports.tsv: function, DLL, first
# Windows version, source) with a version no newer than FLOOR; so must the PE header's OS and
# subsystem versions, which Windows compares when it loads the program. Prints every import with
# its version.
set -eu
objdump=$1 program=$2 floor=$3 table=$4
headers=$("$objdump" -p "$program")

# "dll function" per import, from objdump's import tables.
imports=$(printf '%s\n' "$headers" | awk '
  /^[ \t]*DLL Name:/ { dll = tolower($3); next }
  /^$/ { dll = "" }
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll, $3 }
  dll != "" && /^\t[0-9a-f]+\t +<none> / { print dll, "ordinal-" $3 }' | sort -u)
if [ -z "$imports" ]; then
  echo "FAIL: $program: no imported function found"
  exit 1
fi

printf '%s\n' "$imports" | awk -v floor="$floor" -v program="$program" -v table="$table" '
  function newer(a, b,   x, y) {  # version a newer than version b
    split(a, x, "."); split(b, y, ".")
    return x[1] + 0 > y[1] + 0 || (x[1] + 0 == y[1] + 0 && x[2] + 0 > y[2] + 0)
  }
  BEGIN {
    FS = "\t"
    while ((getline line < table) > 0) {
      if (line ~ /^#/ || line == "") continue
      split(line, f, "\t")
      first[tolower(f[2]) " " f[1]] = f[3]
    }
    FS = " "
    status = 0
  }
  {
    key = $1 " " $2
    if (!(key in first)) {
      printf "FAIL: %s imports %s from %s, which is not in %s: add its row\n", program, $2, $1, table
      status = 1
    } else if (newer(first[key], floor)) {
      printf "FAIL: %s imports %s from %s, first in Windows %s, newer than %s\n", program, $2, $1, first[key], floor
      status = 1
    } else {
      printf "  %-32s %-13s %s\n", $2, $1, first[key]
    }
  }
  END { exit status }' || status=1
status=${status:-0}

for field in MajorOSystemVersion:MinorOSystemVersion MajorSubsystemVersion:MinorSubsystemVersion; do
  major=$(printf '%s\n' "$headers" | awk -v f="${field%%:*}" '$1 == f {print $2}')
  minor=$(printf '%s\n' "$headers" | awk -v f="${field##*:}" '$1 == f {print $2}')
  if [ "$major.$minor" != "$floor" ]; then
    echo "FAIL: $program: ${field%%:*} says $major.$minor, expected $floor, the oldest Windows it runs on"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "ok: $program: every import and the PE header within Windows $floor"
exit "$status"
