#!/bin/sh
# A door of the VEKO demo board that shows what the board handed it: its
# command line and the drop files DOOR.SYS and DOOR32.SYS in the current
# directory. The caller is on standard input and output.
say() { printf '%s\r\n' "$*"; }
# Line $2 of file $1 without its CR.
line() { sed -n "$2p" "$1" 2>/dev/null | tr -d '\r'; }
show() { printf '  %-24s %s\r\n' "$1" "$2"; }

say ""
say "What VEKO told this door"
say "========================"
say ""
say "DOORS.BAT items:"
n=0
for item in "$@"; do
  n=$((n + 1))
  printf '  %2d  %s\r\n' "$n" "$item"
done
say ""
if [ -f door.sys ]; then
  say "DOOR.SYS (52 lines):"
  show "Port" "$(line door.sys 1)"
  show "Speed" "$(line door.sys 2)"
  show "Node (the line)" "$(line door.sys 4)"
  show "Caller" "$(line door.sys 10)"
  show "Calling from" "$(line door.sys 11)"
  show "Security level" "$(line door.sys 15)"
  show "Times on" "$(line door.sys 16)"
  show "Last call" "$(line door.sys 17)"
  show "Minutes left" "$(line door.sys 19)"
  show "Screen length" "$(line door.sys 21)"
  show "USER.LOG record" "$(line door.sys 26)"
  show "Uploads / downloads" "$(line door.sys 28) / $(line door.sys 29)"
  show "SysOp" "$(line door.sys 35)"
  show "On since" "$(line door.sys 44)"
else
  say "There is no DOOR.SYS here."
fi
say ""
if [ -f door32.sys ]; then
  say "DOOR32.SYS:"
  show "Line type (0 local)" "$(line door32.sys 1)"
  show "Board" "$(line door32.sys 4)"
  show "Caller" "$(line door32.sys 6)"
  show "Minutes left" "$(line door32.sys 9)"
else
  say "There is no DOOR32.SYS here."
fi
say ""
printf 'Press Enter to return to the board '
read -r _ || true
say ""
