# DOORS.BAT of the demo board. The board runs it as /bin/sh with the door
# interface's items as its arguments, never through a shell's reading of
# them:
#   $1 door code    $2 COM port     $3 speed        $4 USER.LOG record
#   $5 first name   $6 last name    $7 minutes/day  $8 security level
#   $9 minutes left ${10} local (-1/0)  ${11} remote (-1/0)
# The caller is on standard input and output; DOOR.SYS and DOOR32.SYS are
# in the board directory (the current directory) while the door runs.
case "$1" in
  GUESS) exec /bin/sh doors/guess.sh "$5" ;;
  DROPINFO) exec /bin/sh doors/dropinfo.sh "$@" ;;
  *) printf 'There is no door with the code %s.\r\n' "$1" ;;
esac
