#!/bin/sh
# The line's figures on loopback, with callers that behave as real ones do:
# a client that answers the telnet options at once (as the telnet programs
# do) beside one that answers nothing; callers who dial while the board
# starts, and who dial again within a millisecond of a hang-up through the
# loader, counted when they are hung up on; a 1 MiB nonstop display to
# telnet, SSH and web callers read as fast as the socket gives it; and what
# one caller costs in memory (resident, proportional, private).
#
#   scripts/bench-line.sh [VEKO_BINARY [LOADER]]
#
# Defaults: build-release/veko (built here when missing) and demo/bbs.sh.
# Each figure is the median of a few runs. Needs python3, perl, ssh (for the
# SSH figures) and python3-websockets (for the web one).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
veko=$(realpath "${1:-$here/build-release/veko}" 2>/dev/null || echo "${1:-$here/build-release/veko}")
loader=$(realpath "${2:-$here/demo/bbs.sh}")
if [ ! -x "$veko" ] && [ -z "$1" ]; then
  cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DVEKO_TESTS=OFF >/dev/null
  cmake --build "$here/build-release" -j6 --target veko >/dev/null
fi
VEKO_SCRIPTS=$here/scripts exec python3 "$here/scripts/bench_line.py" "$veko" "$loader" "$here/demo"
