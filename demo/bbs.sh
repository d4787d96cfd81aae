#!/bin/sh
# Loads and recycles VEKO: one run of the board serves one call, so the next
# run starts as soon as the last one ends. Exit code 1 (Quit at the READY
# menu) stops the loader; any other code starts the board again.
cd "$(dirname "$0")" || exit 1
VEKO=${VEKO:-veko}
while :; do
  started=$(date +%s)
  "$VEKO" /RU "$@"
  code=$?
  [ "$code" -eq 1 ] && exit 0
  # A run that ended at once (its line could not be opened, say) or badly
  # waits a little, so the loader never spins; NODE.LOG tells why.
  if [ "$code" -ne 0 ] || [ $(($(date +%s) - started)) -lt 5 ]; then sleep 5; fi
done
