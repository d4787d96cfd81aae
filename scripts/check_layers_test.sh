#!/bin/sh
# The layering check's own test: on a copy of src/ it passes as the tree
# stands, and fails on an include planted up a rank, on a circle planted
# between two folders and on a folder without a rank.
here=$(cd "$(dirname "$0")" && pwd)
check="$here/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fresh() {
  rm -rf "$work/src"
  cp -R "$here/../src" "$work/src"
}

# plant NAME EXPECTED [FILE INCLUDE]...: a fresh copy of src/ with each
# INCLUDE added to its FILE; the check must fail and say EXPECTED.
plant() {
  name=$1 expected=$2
  shift 2
  fresh
  while [ $# -ge 2 ]; do
    printf '#include "%s"\n' "$2" >> "$work/src/$1"
    shift 2
  done
  if output=$("$check" "$work/src"); then
    echo "check_layers_test: $name: the check passed" >&2
    failed=1
  elif ! printf '%s\n' "$output" | grep -q "$expected"; then
    echo "check_layers_test: $name: the check did not say \"$expected\":" >&2
    printf '%s\n' "$output" >&2
    failed=1
  fi
}

fresh
if ! "$check" "$work/src" > /dev/null; then
  echo "check_layers_test: the tree itself fails" >&2
  failed=1
fi

# The packet codec reaching up to the screen: up a rank, but no circle.
plant "an include up a rank" 'ftn/ (rank 2) must not include "io/output.h"' \
  ftn/packet.cc io/output.h
# The NODE.LOG writer calling the screen again, which writes NODE.LOG.
plant "a circle" 'folders include each other in a circle: .*io/' \
  logs/node_log.cc io/output.h
# Two rooms of one rank that use each other: a circle no rank runs up to.
plant "a circle within a rank" 'folders include each other in a circle: .*text/' \
  text/text.cc ftn/packet.h ftn/packet.cc text/text.h
# A folder the table does not rank.
fresh
mkdir "$work/src/newroom" && echo '#pragma once' > "$work/src/newroom/thing.h"
if ! "$check" "$work/src" | grep -q 'src/newroom: has no rank'; then
  echo "check_layers_test: a folder without a rank passed" >&2
  failed=1
fi

[ $failed -eq 0 ] && echo "check_layers_test: the check fails on each planted fault"
exit $failed
