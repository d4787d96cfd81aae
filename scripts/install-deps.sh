#!/bin/sh
# Installs with apt-get the Debian packages VEKO needs that the machine does
# not have yet.
#
#   install-deps.sh           what building and running the board needs (the demo)
#   install-deps.sh --tests   that and what the tests and benchmarks need
#
# One package a line in each list, so that a package is added with a line.
set -e

# Building the board, and what the demo board runs: lrzsz's sz and rz in its
# FTX.BAT, tmux for the console of each of its lines.
BOARD_PACKAGES="
build-essential
cmake
pkg-config
libtelnet-dev
libssl-dev
libssh-dev
libwebsockets-dev
libarchive-dev
lrzsz
tmux
"

# The tests and benchmarks: GoogleTest and Google Benchmark, the clients they
# call the board with (telnet, SSH, WebSocket, a browser), and their tools.
TEST_PACKAGES="
libgtest-dev
libgmock-dev
libbenchmark-dev
telnet
socat
faketime
tmux
util-linux
python3-websockets
chromium
chromium-driver
python3-selenium
fonts-dejavu-core
openssh-client
strace
shellcheck
clang-format
crashmail
binkd
zssh
"

case "$1" in
  "") PACKAGES=$BOARD_PACKAGES ;;
  --tests) PACKAGES="$BOARD_PACKAGES $TEST_PACKAGES" ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac
# npm fetches the web terminal's packages into web/ when they are not there
# yet; a machine without Node.js gets Debian's.
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -d "$here/web/node_modules/@xterm/xterm" ] && ! command -v npm >/dev/null 2>&1; then
  PACKAGES="$PACKAGES npm"
fi

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q $missing
