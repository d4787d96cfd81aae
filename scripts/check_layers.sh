#!/bin/sh
# Fails when an include runs up the board's ranks, or when folders include
# each other in a circle. Each folder under src/ is a room with a rank (the
# table below, the same as README's "Where code goes"); a file includes the
# headers of its own room and of rooms of a lower rank, never those of a room
# of its own rank or above. The rooms above reach the ones below by calling
# them; the rooms below reach the session only through core/session_hooks.h.
#
#   rank  room        what it holds
#    1    platform/   the host behind narrow interfaces: console, clock, files,
#                     ports, telnet/SSH/web, child processes, the wire's codecs
#    2    text/       text, number and date helpers: functions of their arguments
#    2    ftn/        the FidoNet-technology packets and message texts
#    2    netmodem/   the built-in network modem: telnet, SSH and web callers as
#                     one Hayes modem (host code beside platform/)
#    3    core/       the run's state (the Board and the records of its parts),
#                     the session hooks, run control, errors, events, switches
#    4    logs/       the NODE.LOG writer
#    5    store/      the text-file opener with the /SH locks, record files
#    5    line/       the line's reads and writes, and its carrier
#    6    io/         what callers and the SysOp see and type: output, prompts,
#                     menus, display files, the status and version lines
#    7    config/     VEKO.INI and the record lists (GROUP.INI, FILES.INI, ...)
#    7    modem/      the port's opening, the Hayes dialogue, CALL.LOG
#    7    rights/     a caller's access: levels, minutes, the password gate
#    8    batch/      the batch files the board hands the line or console to
#    8    lists/      the numbered lists of the record-list files: shown, picked
#    9    users/      the callers' accounts: USER.LOG, log-in, the editors
#   10    messages/   the message base
#   10    files/      the file library
#   10    extras/     bulletins, polls, questionnaires, doors, DOS, the hold
#   10    info/       the INFO menu and its fixed screens
#   11    echo/       the message network's tosser and packer (binkd carries it)
#   12    session/    the run: start-up, maintenance, READY, MAIN, SYSTEM and
#                     LOG, the console keys, chat, errors, program end, hooks
#   13    main.cc     the wiring
#
# Tests (*_test.cc, *_fuzz.cc) and the test support in testing/ are not
# checked. A new folder needs a rank here before anything is built in it.
#
#   check_layers.sh [SRC]   checks SRC (the tree's src/ when not given)
#   check_layers.sh --ranks prints "rank room" lines (CMakeLists.txt reads them)

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
ranks() {
  sed -n 's|^#  *\([0-9][0-9]*\)  *\([a-z_.]*\)/*  .*|\1 \2|p' "$self"
}

if [ "$1" = "--ranks" ]; then
  ranks
  exit 0
fi
src=${1:-$(dirname "$self")/../src}
cd "$src" || exit 1

table=$(mktemp)
trap 'rm -f "$table"' EXIT
ranks > "$table"

# Every include of the checked files as "FILE LINE HEADER", then one pass over
# them with the rank table: the includes that run up, the rooms without a rank,
# and the circles of the folder graph (the folders that reach each other).
find . -path ./testing -prune -o -type f \( -name '*.cc' -o -name '*.h' \) -print |
  sed 's|^\./||' | grep -Ev '_test\.cc$|_fuzz\.cc$' | sort |
  while read -r file; do
    grep -n '^#include "' "$file" | sed "s|^\([0-9]*\):#include \"\([^\"]*\)\".*|$file \1 \2|"
    echo "$file 0 -"
  done |
  awk -v table="$table" '
    function room(path) { return index(path, "/") ? substr(path, 1, index(path, "/") - 1) : path }
    BEGIN {
      while ((getline line < table) > 0) { split(line, f, " "); rank[f[2]] = f[1] }
      bad = 0
    }
    {
      file = $1; header = $3; from = room(file)
      if (!(from in rank)) {
        if (!(from in unranked)) {
          printf "src/%s: has no rank (give it one in scripts/check_layers.sh and README)\n", from
          unranked[from] = 1; bad = 1
        }
        next
      }
      seen[from] = 1
      if (header == "-") next
      to = index(header, "/") ? room(header) : from
      if (to == from) next
      if (!(to in rank)) {
        printf "%s:%s: includes \"%s\", of a room with no rank\n", file, $2, header; bad = 1
      } else if (rank[to] + 0 >= rank[from] + 0) {
        printf "%s:%s: %s/ (rank %d) must not include \"%s\" (%s/, rank %d)\n",
               file, $2, from, rank[from], header, to, rank[to]
        bad = 1
      }
      if (!((from, to) in edge)) { edge[from, to] = 1; ++arrows }
    }
    END {
      # Which folder reaches which (Warshall), then the circles: the groups of
      # folders that reach each other.
      n = 0
      for (r in seen) node[++n] = r
      for (i = 1; i <= n; ++i) for (j = 1; j <= n; ++j)
        reach[i, j] = ((node[i], node[j]) in edge)
      for (k = 1; k <= n; ++k) for (i = 1; i <= n; ++i) if (reach[i, k])
        for (j = 1; j <= n; ++j) if (reach[k, j]) reach[i, j] = 1
      for (i = 1; i <= n; ++i) {
        if (done[i] || !reach[i, i]) continue
        members = ""
        for (j = 1; j <= n; ++j) {
          if (reach[i, j] && reach[j, i]) { done[j] = 1; members = members " " node[j] "/" }
        }
        printf "folders include each other in a circle:%s\n", members
        bad = 1
      }
      if (!bad) {
        printf "layers: %d rooms, %d arrows between them, every one down a rank; no circle\n",
               n, arrows
      }
      exit bad
    }'
