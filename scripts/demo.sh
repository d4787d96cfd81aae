#!/bin/sh
# Builds VEKO and runs it on the demo board: a copy of demo/ in
# ${VEKO_DEMO_DIR:-$HOME/veko-demo}, made on the first run and kept after.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DVEKO_TESTS=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target veko
board=${VEKO_DEMO_DIR:-$HOME/veko-demo}
if [ ! -f "$board/VEKO.INI" ]; then
  mkdir -p "$board"
  cp -R "$here/demo/." "$board/"
fi
# The demo's one-MiB download, made here rather than kept in the tree.
random="$board/files/data/RANDOM.BIN"
[ -f "$random" ] || head -c 1048576 /dev/urandom > "$random"
echo "VEKO demo board in $board; callers: telnet localhost 2323, ssh -p 2222 bbs@localhost"
VEKO="$here/build/veko" exec "$board/bbs.sh" "$@"
