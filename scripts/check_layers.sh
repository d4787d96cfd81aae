#!/bin/sh
# Fails when an include runs back up the board's layers. From the bottom:
#   platform/   the host: includes only platform/
#   ftn/        the FidoNet-technology packets and message texts: platform/
#               and itself only (no board state)
#   core/       the run-wide state, hooks, errors: platform/ and the leaves
#               (the state headers of the subsystems that own them, and the
#               text helpers, none of which includes anything of the board)
#   lower       io/, config/, modem/ and the NODE.LOG and CALL.LOG writers:
#               core/, platform/ and each other, never a menu, the console
#               keys, the chat or the program end (they reach the session
#               through core/session_hooks.h)
#   features    users/, messages/, files/, extras/, info/, the LOG menu and
#               the daily maintenance: anything below (ftn/ too), never session/
#   echo/       the message network's tosser and packer: the features and
#               anything below; only the daily maintenance and session/ use it
#   session/    the main line and the hooks' implementation: anything
# Tests and the test support in testing/ are not checked.
cd "$(dirname "$0")/../src" || exit 1

leaves='config/system_settings.h|files/library_state.h|io/input_state.h|io/screen_state.h|io/text.h|logs/node_log_state.h|messages/message_state.h|users/user_record.h'
lower='core/|platform/|io/|config/|modem/|logs/node_log\.h|logs/node_log_state\.h|logs/call_log\.h|'"$leaves"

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
check "core/|platform/|$leaves" 'core' core/*
check "$lower" 'the lower layers' io/* config/* modem/* logs/node_log* logs/call_log*
features="$lower|ftn/|users/|messages/|files/|extras/|info/|logs/"
check "$features" 'a feature' users/* messages/* files/* extras/* info/* logs/log_menu*
check "$features|echo/" 'the daily maintenance' logs/maintenance*
check "$features|echo/" 'the message network' echo/*
[ -s "$failures" ] && status=1
rm -f "$failures"
[ $status -eq 0 ] && echo "layers: no include runs back up"
exit $status
