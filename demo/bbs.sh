#!/bin/sh
# Loads and recycles VEKO: one run of the board serves one call, so the next
# run starts as soon as the last one ends. Exit code 1 (Quit at the READY
# menu) stops the loader; any other code starts the board again.
cd "$(dirname "$0")" || exit 1
VEKO=${VEKO:-veko}
while :; do
  "$VEKO" /RU "$@"
  code=$?
  [ "$code" -eq 1 ] && exit 0
  # Anything but a normal end: give the SysOp a moment to read the screen.
  [ "$code" -ne 0 ] && sleep 2
done
