#!/bin/sh
# Builds VEKO with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: unit, scenario and end-to-end, after the check that every
# include runs down the rooms' ranks with no circle between folders, that
# check's own test, and the layout check (clang-format). Warnings are errors,
# and the benchmarks are built (not run) so that they keep building.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" --tests
"$here/scripts/check_layers.sh"
"$here/scripts/check_layers_test.sh"
"$here/scripts/check_format.sh"
# The web terminal's packages (web/package-lock.json), for the browser test.
[ -d "$here/web/node_modules/@xterm/xterm" ] || (cd "$here/web" && command -v npm >/dev/null && npm ci --no-audit --no-fund) ||
  echo "test.sh: no npm packages in web/; the browser test is skipped"
cmake -S "$here" -B "$here/build-test" -DCMAKE_BUILD_TYPE=Debug -DVEKO_SANITIZE=ON -DVEKO_WERROR=ON \
  -DVEKO_BENCH=ON >/dev/null
cmake --build "$here/build-test" -j"$(nproc)"
cd "$here/build-test"
ctest --output-on-failure -j"$(nproc)" --timeout 300
