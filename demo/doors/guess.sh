#!/bin/sh
# Guess the Number: a door of the VEKO demo board. The caller is on standard
# input and output (a terminal); the door reads his keys one at a time and
# draws in ANSI colours. $1: the caller's first name.
name=${1:-caller}
esc=$(printf '\033')

saved=$(stty -g 2>/dev/null)
restore() { [ -n "$saved" ] && stty "$saved" 2>/dev/null; }
trap restore EXIT
trap 'exit 1' HUP INT TERM
stty -icanon -echo min 1 time 0 2>/dev/null

say() { printf '%s\r\n' "$*"; }
# The code of the next key in decimal; the door ends when the line is gone.
key() {
  k=$(dd bs=1 count=1 2>/dev/null | od -An -tu1 | tr -d ' \n')
  [ -n "$k" ] || exit 0
}
pause() {
  printf '\r\n%s[0mPress any key to return to the board ' "$esc"
  key
  say ""
}
# Digits up to Enter into $number; false when the caller leaves (ESC or Q).
read_number() {
  number=''
  while :; do
    key
    case $k in
      10 | 13) [ -n "$number" ] && return 0 ;;
      27 | 81 | 113) return 1 ;;
      8 | 127) [ -n "$number" ] && { number=${number%?}; printf '\b \b'; } ;;
      4[89] | 5[0-7])
        if [ ${#number} -lt 3 ]; then
          digit=$((k - 48))
          number=$number$digit
          printf '%s' "$digit"
        fi ;;
    esac
  done
}

secret=$(($(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 100 + 1))
printf '%s[2J%s[H' "$esc" "$esc"
say "${esc}[1;33mG U E S S   T H E   N U M B E R${esc}[0m"
say ""
say "Hello, $name! I am thinking of a number from 1 to 100."
say "You have 7 tries. ESC or Q leaves."
tries=0
while [ "$tries" -lt 7 ]; do
  tries=$((tries + 1))
  printf '\r\n%s[1;36mGuess #%d:%s[0m ' "$esc" "$tries" "$esc"
  if ! read_number; then
    say ""
    say "Leaving already? It was $secret."
    pause
    exit 0
  fi
  say ""
  if [ "$number" -lt "$secret" ]; then
    say "${esc}[31mToo low.${esc}[0m"
  elif [ "$number" -gt "$secret" ]; then
    say "${esc}[31mToo high.${esc}[0m"
  else
    say "${esc}[1;32mRight! $secret in $tries tries.${esc}[0m"
    pause
    exit 0
  fi
done
say ""
say "${esc}[1;31mOut of tries: it was $secret.${esc}[0m"
pause
