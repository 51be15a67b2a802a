#!/bin/sh
# The version resource as Windows reads it (Explorer shows these strings):
# version_info_test.sh WINE_RUN PREFIX LAUNCH PROGRAM VERSION
set -eu
wine_run=$1 prefix=$2 launch=$3 program=$4 version=$5
actual=$("$wine_run" "$prefix" "$launch" --version-info "$program")
expected="Translation=040704b0
FileDescription=Tool für Flash-Anwendungen
FileVersion=$version
ProductName=swfhelper
ProductVersion=$version
OriginalFilename=swfhelper.exe
LegalCopyright=© 2026 die swfhelper-Entwickler, MIT-Lizenz"
if [ "$actual" != "$expected" ]; then
  printf 'FAIL: version resource\n--- expected\n%s\n--- actual\n%s\n' "$expected" "$actual"
  exit 1
fi
echo "ok: version resource"
