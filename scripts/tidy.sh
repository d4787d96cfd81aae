#!/bin/sh
# Runs clang-tidy (.clang-tidy) over the files named, or over every source
# file in src/ when none is, with the compile commands of build-test (the
# test command's build; run it first). Prints what the checks found.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$here/build-test/compile_commands.json" ] || {
  echo "tidy.sh: build first (scripts/test.sh, or cmake -S . -B build-test)" >&2
  exit 2
}
if [ $# -eq 0 ]; then
  exec run-clang-tidy -p "$here/build-test" -quiet -j"$(nproc)" "$here/src/.*\.cc\$"
fi
exec clang-tidy -p "$here/build-test" --quiet "$@"
