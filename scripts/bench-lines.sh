#!/bin/sh
# Several lines of the board on one board directory: N loops of runs of the
# real veko /RU /SH /LI:n (LINES=N in VEKO.INI), each line with its own
# console and telnet port, and as many callers over real telnet connections
# registering, logging on, posting, replying, mailing and uploading with sz
# for a chosen time. Then
# the board's stored files are checked against what each caller was told,
# and one table row is printed per line count: what was lost, posts per
# second, the median and the slowest wait for an answer (a typed line to the
# board's next prompt) and the slowest wait for a line to answer a call.
#
#   scripts/bench-lines.sh [SECONDS [LINES]]
#
# SECONDS of calling per line count (default 120), LINES a comma list
# (default 1,2,4,8,16). With VEKO_BENCH_MAINTENANCE=1 in the environment the
# daily maintenance falls due halfway through each run; with VEKO_LINES_KEEP=1
# the board directories are kept. Builds build-rel (Release) when needed.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VEKO_BUILD:-$here/build-rel}
if [ ! -x "$build/veko_tests" ] || [ ! -x "$build/veko" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEKO_BENCH=ON >/dev/null
fi
cmake --build "$build" -j6 --target veko veko_tests >/dev/null
VEKO_BENCH_SECONDS=${1:-120} VEKO_BENCH_LINES=${2:-1,2,4,8,16} \
  exec "$build/veko_tests" --gtest_also_run_disabled_tests --gtest_filter='SeveralLinesBench.DISABLED_Sweep'
