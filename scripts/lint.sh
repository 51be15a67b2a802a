#!/usr/bin/env bash
# Checks that all C++ is clang-formatted and that no text file has trailing blanks or CR LF.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ ${#sources[@]} -gt 0 ] && ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "lint: run clang-format -i on the files above" >&2
  status=1
fi
if git grep -n -I -E ' +$' -- ':!*.md'; then
  echo "lint: trailing blanks" >&2
  status=1
fi
if git grep -n -I $'\r'; then
  echo "lint: CR in a text file" >&2
  status=1
fi
[ $status -eq 0 ] && echo "lint: clean"
exit $status
