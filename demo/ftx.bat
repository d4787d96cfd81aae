#!/bin/sh
# FTX.BAT of the VEKO demo board: moves one file to or from the caller with
# lrzsz. The board runs it in its own directory as
#
#   ftx.bat PORT SPEED s|r CODE FILE
#
# PORT is COM_PORT (0, 1 or 2), SPEED the connect speed, "s" sends FILE to
# the caller (a download) and "r" receives FILE from him (an upload), CODE is
# the protocol's PROTOCOL_CODE= (Z, Y or X here), FILE the file's path on
# this machine. The caller's line is this script's standard input and output:
# nothing but the protocol may be written there, so the drivers' messages go
# to /dev/null. The board reads a transfer as done when VEKO.TMP is still in
# its directory afterwards: every failure or cancel deletes it.

marker=$PWD/VEKO.TMP
tmp=

failed() {
  [ -n "$tmp" ] && rm -rf -- "$tmp"
  rm -f -- "$marker"
  exit 1
}
trap failed HUP INT TERM

[ $# -eq 5 ] || failed
direction=$3
code=$4
file=$5

case $code in
  Z|z) send="sz"; receive="rz" ;;
  Y|y) send="sz --ymodem"; receive="rz --ymodem" ;;
  X|x) send="sz --xmodem"; receive="rz --xmodem" ;;
  *) failed ;;
esac

case $direction in
  s|S)
    [ -f "$file" ] || failed
    # shellcheck disable=SC2086
    $send --binary --quiet -- "$file" 2>/dev/null || failed
    # sz's closing "OO" can be thrown away when it puts the terminal back as
    # it ends; the caller's receiver would wait half a minute for it. A
    # second one costs nothing.
    case $code in Z|z) printf OO ;; esac
    ;;
  r|R)
    # Never over an existing file.
    [ -e "$file" ] && failed
    # The upload arrives in a directory of its own beside its target, under
    # whatever name the caller's program gives it, and only one file counts.
    tmp=$(mktemp -d "$(dirname -- "$file")/.ftx.XXXXXX") || failed
    case $code in
      X|x) names=upload ;;  # XMODEM carries no file name
      *) names= ;;
    esac
    # shellcheck disable=SC2086
    (cd "$tmp" && exec $receive --binary --quiet --restricted $names 2>/dev/null) || failed
    set -- "$tmp"/* "$tmp"/.[!.]*
    received=
    for f in "$@"; do
      [ -e "$f" ] || continue
      if [ -n "$received" ] || [ ! -f "$f" ]; then failed; fi
      received=$f
    done
    [ -n "$received" ] || failed
    # A link fails when the name exists by now; no file is ever replaced.
    ln -- "$received" "$file" 2>/dev/null || failed
    rm -rf -- "$tmp"
    ;;
  *) failed ;;
esac
exit 0
