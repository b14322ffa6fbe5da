#!/usr/bin/env bash
# --help and --version are the only options; they answer without a display and without opening
# the database, and anything else on the command line is refused before the window exists.
#   command_line_test.sh PROGRAM "NAME VERSION"
set -uo pipefail
program=$1
version_line=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb # a display this test does not have: only the options may answer

failures=0
# expect NAME EXIT_CODE PATTERN ARGUMENT...: the run exits with EXIT_CODE and its output (stdout
# and stderr) matches the extended regular expression PATTERN.
expect() {
  local name=$1 code=$2 pattern=$3
  shift 3
  local output status
  output=$("$program" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "FAIL $name: exit $status, output:"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "--version" 0 "^${version_line}\$" --version
expect "-v" 0 "^${version_line}\$" -v
expect "--help shows --version" 0 "-v, --version" --help
expect "-h" 0 "Usage: .*korrowin" -h
expect "an unknown option" 1 "Unknown option 'sync'" --sync
expect "a Qt option" 1 "Unknown option 'platform'" -platform offscreen
expect "an argument" 1 "unexpected argument 'file.db'" file.db

help=$("$program" --help 2>&1)
options=$(grep -Eo -- '(^|[ ,])--?[a-z-]+' <<<"$help" | tr -d ' ,' | sort -u | tr '\n' ' ')
if [ "$options" != "--help --version -h -v " ]; then
  echo "FAIL --help lists other options: $options"
  failures=$((failures + 1))
fi
if [ -e "$scratch/data" ]; then
  echo "FAIL an option opened the database: $(find "$scratch/data" -type f)"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
