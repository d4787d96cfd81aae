# DOORS.BAT of the demo board. The board runs it as /bin/sh with the door
# interface's items as its arguments, never through a shell's reading of
# them:
#   $1 door code    $2 COM port     $3 speed        $4 USER.LOG record
#   $5 first name   $6 last name    $7 minutes/day  $8 security level
#   $9 minutes left ${10} local (-1/0)  ${11} remote (-1/0)
# The caller is on standard input and output; DOOR.SYS and DOOR32.SYS are
# in the folder of the line's own files while the door runs: VEKO_LINE_DIR
# (the board directory, the current directory, on line 1; LINEn on line n
# of a board of several lines), and VEKO_LINE is the line's number, also
# the node both drop files give.
board=$PWD
case "$1" in
  GUESS) exec /bin/sh doors/guess.sh "$5" ;;
  DROPINFO) cd "${VEKO_LINE_DIR:-.}" && exec /bin/sh "$board/doors/dropinfo.sh" "$@" ;;
  *) printf 'There is no door with the code %s.\r\n' "$1" ;;
esac
