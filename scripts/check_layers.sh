#!/bin/sh
# Fails when an include runs back up the board's layers. From the bottom:
#   platform/   the host: includes only platform/
#   text/       the text, number and date helpers: platform/ and itself only
#   ftn/        the FidoNet-technology packets and message texts: platform/
#               and itself only (no board state)
#   core/       the run-wide state and the records of its parts, hooks,
#               errors: platform/ and text/ only
#   lower       io/, config/, modem/, store/, line/ and logs/ (NODE.LOG):
#               core/, platform/ and each other, never a menu, the console
#               keys, the chat or the program end (they reach the session
#               through core/session_hooks.h)
#   features    rights/, batch/, users/, messages/, files/, extras/, info/:
#               anything below
#               (ftn/ too), never session/
#   session/    the main line, the LOG menu, the daily maintenance and the
#               hooks' implementation: anything
# Tests and the test support in testing/ are not checked.
cd "$(dirname "$0")/../src" || exit 1

lower='core/|platform/|text/|io/|config/|modem/|store/|line/|logs/node_log\.h'

status=0
check() {  # check FILES... -- ALLOWED-PATTERN DESCRIPTION
  allowed=$1; what=$2; shift 2
  for file in "$@"; do
    case $file in *_test.cc|*_fuzz.cc) continue ;; esac
    grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\(.*\)".*/\1 \2/' |
      while read -r line header; do
        if ! printf '%s\n' "$header" | grep -Eq "^($allowed)"; then
          echo "$file:$line: $what must not include \"$header\""
          echo x >> "$failures"
        fi
      done
  done
}

failures=$(mktemp)
check 'platform/' 'the platform layer' platform/*
check 'platform/|ftn/' 'the packet codec' ftn/*
check 'platform/|text/' 'the text helpers' text/*
check 'core/|platform/|text/' 'core' core/*
check "$lower" 'the lower layers' io/* config/* modem/* store/* line/* logs/*
check "$lower|ftn/|rights/|batch/|users/|messages/|files/|extras/|info/|logs/" 'a feature' \
  rights/* batch/* users/* messages/* files/* extras/* info/*
[ -s "$failures" ] && status=1
rm -f "$failures"
[ $status -eq 0 ] && echo "layers: no include runs back up"
exit $status
