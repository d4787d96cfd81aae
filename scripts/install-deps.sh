#!/bin/sh
# Installs what VEKO needs to build, run and test on Debian.
set -e
PACKAGES="build-essential cmake pkg-config libtelnet-dev libssl-dev libgtest-dev libgmock-dev \
libbenchmark-dev telnet socat lrzsz zssh faketime tmux util-linux \
libssh-dev \
libwebsockets-dev \
python3-websockets \
chromium \
chromium-driver \
python3-selenium \
fonts-dejavu-core \
openssh-client \
strace"
# npm fetches the web terminal's packages; a machine without Node.js gets Debian's.
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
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
