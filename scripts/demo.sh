#!/bin/sh
# Builds VEKO and runs it on the demo board: a copy of demo/ in
# ${VEKO_DEMO_DIR:-$HOME/veko-demo}, made on the first run and kept after.
# It installs what building and running the board needs, not the test tools
# (scripts/test.sh installs those). Arguments go to the loader and from it
# to each run of the board (./scripts/demo.sh /SY).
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
[ -d "$here/web/node_modules/@xterm/xterm" ] || (cd "$here/web" && command -v npm >/dev/null && npm ci --no-audit --no-fund) ||
  echo "The web terminal needs npm (npm ci in $here/web)."
echo "VEKO demo board in $board. Call it:"
echo "  in a web browser: http://127.0.0.1:8023/"
echo "  by telnet:        telnet 127.0.0.1 2323"
echo "  by SSH:           ssh -p 2222 bbs@127.0.0.1"
echo "The SysOp: Enter at READY, log on as Demo SysOp; the first password typed becomes his."
echo "The demo runs 4 lines (LINES= in VEKO.INI), each line's console a tmux window:"
echo "  Ctrl-b n and Ctrl-b p move between them, Ctrl-b d leaves them running"
echo "  (tmux attach -t veko comes back); ESC at line 1's READY menu stops the board."
VEKO="$here/build/veko" exec "$board/bbs.sh" "$@"
