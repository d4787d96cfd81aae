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
# to /dev/null. The board reads a transfer as done when its marker VEKO.TMP
# is still there afterwards: every failure or cancel deletes it. The marker
# is among the line's own files, in VEKO_LINE_DIR: the board directory (this
# script's directory) on line 1, LINEn there on line n of a board of several
# lines, so that each line's transfers have their own.

marker=${VEKO_LINE_DIR:-$PWD}/VEKO.TMP
tmp=
bye=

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

# ZMODEM ends with the receiver's ZFIN, answered by the sender's "OO". A
# caller whose sz runs on a terminal (zssh, ztelnet, a terminal program)
# throws his "OO" away as sz puts that terminal back, and rz would then wait
# for it ten seconds three times, each time sending its ZFIN again onto his
# screen. So rz runs through this helper: it passes everything through and,
# once rz has said ZFIN, gives rz its "OO" when the caller's has not come
# within 0.3 s or when anything else comes instead. (perl is always there on
# Debian: perl-base.)
zmodem_bye='
  use strict;
  use POSIX ();
  $SIG{PIPE} = "IGNORE";
  pipe(my $in_r, my $in_w) or exit 1;
  pipe(my $out_r, my $out_w) or exit 1;
  my $pid = fork;
  defined $pid or exit 1;
  if ($pid == 0) {
    POSIX::dup2(fileno($in_r), 0);
    POSIX::dup2(fileno($out_w), 1);
    close $_ for $in_r, $in_w, $out_r, $out_w;
    exec @ARGV or POSIX::_exit(127);
  }
  close $in_r;
  close $out_w;
  sub put { my ($fd, $bytes) = @_; while (length $bytes) { my $n = syswrite($fd, $bytes) // return; substr($bytes, 0, $n) = "" } }
  my $zfin = "\x18B0800000000022d";
  my ($tail, $bye, $given, $caller_open) = ("", 0, 0, 1);
  while (1) {
    my $bits = "";
    vec($bits, 0, 1) = 1 if $caller_open;
    vec($bits, fileno($out_r), 1) = 1;
    my $ready = select(my $readable = $bits, undef, undef, $bye && !$given ? 0.3 : undef);
    next if $ready < 0 && $!{EINTR};
    if ($bye && !$given && $ready == 0) { put($in_w, "OO"); $given = 1; next }
    if (vec($readable, fileno($out_r), 1)) {
      my $n = sysread($out_r, my $bytes, 65536);
      last unless $n;
      put(\*STDOUT, $bytes);
      $bye = 1 if index($tail . $bytes, $zfin) >= 0;
      $tail = substr($tail . $bytes, -length $zfin);
    }
    if ($caller_open && vec($readable, 0, 1)) {
      my $n = sysread(STDIN, my $bytes, 65536);
      if (!$n) { $caller_open = 0; close $in_w; next }
      if ($bye && !$given) { $bytes = "OO" if substr($bytes, 0, 1) ne "O"; $given = 1 }
      put($in_w, $bytes);
    }
  }
  waitpid($pid, 0);
  exit($? & 127 ? 128 + ($? & 127) : $? >> 8);
'

case $code in
  Z|z) send="sz"; receive="rz"; bye=yes ;;
  Y|y) send="sz --ymodem"; receive="rz --ymodem" ;;
  X|x) send="sz --xmodem"; receive="rz --xmodem" ;;
  *) failed ;;
esac

case $direction in
  s|S)
    [ -f "$file" ] || failed
    # shellcheck disable=SC2086
    $send --binary --quiet -- "$file" 2>/dev/null || failed
    # On a terminal (a serial line) sz's closing "OO" can be thrown away as
    # sz puts the terminal back; the caller's receiver would wait half a
    # minute for it. A second one costs nothing there.
    case $code in Z|z) [ -t 1 ] && printf OO ;; esac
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
    if [ -n "$bye" ]; then set -- perl -e "$zmodem_bye" -- $receive; else set -- $receive; fi
    # shellcheck disable=SC2086
    (cd "$tmp" && exec "$@" --binary --quiet --restricted $names 2>/dev/null) || failed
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
