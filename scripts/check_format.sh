#!/bin/sh
# Checks that every C++ file of the tree is as clang-format (.clang-format)
# leaves it. `check_format.sh --fix` formats them in place instead.
#
# Layout differs a little between clang-format versions; the tree is kept in
# the layout of version 14 (Debian 12's), and another version only warns.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check_format.sh: clang-format is not installed (scripts/install-deps.sh --tests)" >&2
  exit 1
fi
files=$(git ls-files '*.cc' '*.h')
if [ "$1" = "--fix" ]; then
  # shellcheck disable=SC2086
  "$format" -i $files
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
version=$("$format" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
# shellcheck disable=SC2086
if ! "$format" --dry-run --Werror $files 2>"$log"; then
  if [ "$version" != 14 ]; then
    echo "check_format.sh: clang-format $version lays some lines out otherwise than 14; not checked" >&2
    exit 0
  fi
  head -40 "$log" >&2
  echo "check_format.sh: files not formatted; run scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "format: $(echo "$files" | wc -l) files as clang-format leaves them"
