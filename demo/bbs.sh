#!/bin/sh
# Loads and recycles VEKO: one run of the board serves one call, so the next
# run starts as soon as the last one ends. Exit code 1 (Quit at the READY
# menu) stops the loader; any other code starts the board again.
#
# The line's listening sockets (telnet, SSH, web) are held here for all the runs,
# so a caller who dials while one run ends and the next starts waits in their
# backlog and is answered, never refused. A service manager may pass the
# sockets instead (socket activation: LISTEN_FDS, in the order of the device
# text); each run is handed them.
#
# Several lines: LINES=n in VEKO.INI (1 to 16) runs n lines on this board
# directory, each a loop of its own whose runs are given /SH and /LI:n, all
# of them handed the same listening sockets, so a caller to the one address
# gets a free line. In a terminal with tmux, each line's console is a tmux
# window of its own ("line 1" ... "line n"; the session is "veko", or
# VEKO_TMUX_SESSION). Without tmux (or where it cannot start) line 1 keeps
# the terminal and the others run without a console; VEKO_NO_TMUX=1 keeps
# tmux out. ESC at the READY menu of line 2 or above stops that line; ESC
# at line 1's stops the board: every other line stops as soon as it waits
# for a call again, a call under way is never cut. Without a terminal (a
# service) every line runs without a console. SIGTERM to the loader stops
# every line at once, with a terminal or without.
cd "$(dirname "$0")" || exit 1
self=$(pwd)/$(basename "$0")
VEKO=${VEKO:-veko}

# The listeners from VEKO.INI: COMn_DEVICE=KIND:[HOST:]PORT[,...] (kinds
# telnet, ssh and web) of the COM_PORT in use.
ini_value() {
  for ini in *; do
    case "$ini" in [Vv][Ee][Kk][Oo].[Ii][Nn][Ii]) ;; *) continue ;; esac
    sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" "$ini" | tr -d '\r' | head -n 1
    return
  done
}

lines=$(ini_value LINES)
case "$lines" in '' | *[!0-9]*) lines=1 ;; esac
{ [ "$lines" -ge 1 ] && [ "$lines" -le 16 ]; } || lines=1

# One line's loop: the runs of line $1 (on a board of one line without /SH
# and /LI, as ever).
run_line() {
  line=$1
  shift
  if [ "$lines" -gt 1 ]; then set -- /SH "/LI:$line" "$@"; fi
  failures=0
  while :; do
    # Each run is handed the socket as its own (LISTEN_PID is its process).
    if [ -n "$runs_waited" ]; then
      # Line 1 of several on the loader's terminal: the run goes on in the
      # background, so that the loader's SIGTERM stops every line at once
      # rather than after line 1's run. It keeps the terminal (descriptor 9,
      # past the listeners from 3 on) and Ctrl-C and Ctrl-\ as a run in the
      # foreground has them.
      perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; $ENV{LISTEN_PID} = $$; exec @ARGV' \
        "$VEKO" /RU "$@" <&9 9<&- &
      run=$!
      wait "$run"
      code=$?
      run=
    else
      /bin/sh -c 'LISTEN_PID=$$; export LISTEN_PID; exec "$0" /RU "$@"' "$VEKO" "$@"
      code=$?
    fi
    [ "$code" -eq 1 ] && return 0
    [ -n "$VEKO_STOP" ] && [ -e "$VEKO_STOP" ] && return 0
    # A run that ends well (0) is followed by the next at once, however short
    # it was: a quick caller is no reason to wait, and the next one may be
    # waiting already. A board that keeps failing must not spin: the first
    # failed run in a row restarts at once too, each further one waits a
    # second longer, up to five; NODE.LOG tells why they fail.
    if [ "$code" -eq 0 ]; then
      failures=0
    else
      failures=$((failures + 1))
      [ "$failures" -ge 2 ] && sleep $((failures > 6 ? 5 : failures - 1))
    fi
  done
}

# "bbs.sh --line N TTY WINDOW SWITCHES...": line N's loop as the loader
# starts it, in a session of its own, its console the terminal TTY ("-":
# none), which becomes its controlling terminal (so that closing that tmux
# window hangs the line up, as a terminal does); the tmux WINDOW ("-": none)
# is closed when the line stops.
if [ "$1" = "--line" ]; then
  line=$2
  tty=$3
  window=$4
  shift 4
  if [ "$tty" != "-" ]; then exec 0<>"$tty" 1>&0 2>&0; fi
  run_line "$line" "$@"
  [ "$window" != "-" ] && tmux kill-window -t "$window" 2>/dev/null
  exit 0
fi

# Each line's console in a tmux window: the loader moves into a tmux
# session of its own first, unless it is in one already.
tmux_consoles=
if [ "$lines" -gt 1 ] && [ -z "$VEKO_NO_TMUX" ] && [ -t 0 ] && command -v tmux >/dev/null 2>&1; then
  if [ -z "$TMUX" ]; then
    session=${VEKO_TMUX_SESSION:-veko}
    if tmux has-session -t "=$session" 2>/dev/null; then
      echo "bbs.sh: the tmux session $session runs already (tmux attach -t $session)" >&2
      exit 1
    fi
    # Made detached at the board's 80 x 25, then shown here; where tmux
    # cannot start (no place for its socket) the loader goes on without it.
    if tmux new-session -d -s "$session" -x 80 -y 25 -n "line 1" -e "VEKO=$VEKO" \
      ${VEKO_WEB_DIR:+-e "VEKO_WEB_DIR=$VEKO_WEB_DIR"} "$self" "$@" 2>/dev/null; then
      exec tmux attach-session -t "=$session"
    fi
    echo "bbs.sh: tmux cannot start here; lines 2 to $lines run without a console" >&2
    VEKO_NO_TMUX=1
    export VEKO_NO_TMUX
  else
    tmux_consoles=yes
  fi
fi

if [ -z "$LISTEN_FDS" ]; then
  com=$(ini_value COM_PORT)
  device=$(ini_value "COM${com:-1}_DEVICE")
  case "$device" in
  [Tt][Ee][Ll][Nn][Ee][Tt]:* | [Ss][Ss][Hh]:* | [Ww][Ee][Bb]:*)
    # perl is always there on Debian (perl-base). It binds every listener,
    # in the order of the list, as descriptors 3, 4, ... and starts this
    # loader again with them; if it cannot, the loader goes on without them
    # and each run listens for itself.
    if command -v perl >/dev/null 2>&1; then
      exec perl -MSocket=:addrinfo,SOCK_STREAM,SOL_SOCKET,SO_REUSEADDR -MPOSIX=dup2 -e '
        my ($device, @loader) = @ARGV;
        $^F = 64;  # the descriptors stay open across exec
        my (@held, @names);
        my $next = 3;
        for my $entry (split /,/, $device) {
          $entry =~ s/^\s+|\s+$//g;
          my ($kind, $address) = $entry =~ /^(\w+):(.*)$/ or last;
          my ($host, $port) = $address =~ /^(.*):(\d+)$/ ? ($1, $2) : ("127.0.0.1", $address);
          $host =~ s/^\[(.*)\]$/$1/;
          my ($error, @found) = getaddrinfo($host, $port, {socktype => SOCK_STREAM, flags => AI_PASSIVE});
          my $bound;
          for my $a (@found) {
            socket(my $s, $a->{family}, $a->{socktype}, $a->{protocol}) or next;
            setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1);
            bind($s, $a->{addr}) && listen($s, 64) or next;
            $bound = $s;
            last;
          }
          if (!$bound) {
            warn "bbs.sh: cannot hold $entry ($!); each run listens for itself\n";
            $ENV{LISTEN_FDS} = 0;
            exec @loader;
          }
          push @held, $bound;
          push @names, lc $kind;
        }
        # Moved up to 3, 4, ... in order, out of the way of each other first.
        my @spare = map { POSIX::dup2(fileno($held[$_]), 200 + $_) } 0 .. $#held;
        my %keep = map { ($next + $_) => 1 } 0 .. $#held;
        for my $s (@held) { POSIX::close(fileno($s)) unless $keep{fileno($s)} }
        for my $i (0 .. $#held) {
          defined dup2(200 + $i, $next + $i) or die "bbs.sh: dup2: $!\n";
          POSIX::close(200 + $i);
        }
        $ENV{LISTEN_FDS} = scalar @held;
        $ENV{LISTEN_FDNAMES} = join ":", @names;
        exec @loader;
      ' "$device" /bin/sh "$self" "$@"
    fi
    ;;
  esac
fi

if [ "$lines" -eq 1 ]; then
  run_line 1 "$@"
  exit 0
fi

# Several lines. Each of lines 2 and up runs in a session of its own (so
# that it and the run it waits on can be stopped together), on its tmux
# window's terminal or on none.
pids=
windows=
marks=$(mktemp -d 2>/dev/null || mktemp -d "$PWD/.bbs.XXXXXX") || exit 1
VEKO_STOP=$marks/stop
export VEKO_STOP
# ONLINE.LOG says line $1 waits for a call: nobody on (bytes 2 and 3 of its
# 128-byte record) and "Waiting for a call" (from byte 65).
line_waits() {
  for roster in *; do
    case "$roster" in [Oo][Nn][Ll][Ii][Nn][Ee].[Ll][Oo][Gg]) ;; *) continue ;; esac
    at=$((($1 - 1) * 128))
    on=$(od -An -tx1 -j $((at + 2)) -N 2 "$roster" 2>/dev/null | tr -d ' \n')
    doing=$(dd if="$roster" bs=1 skip=$((at + 65)) count=18 2>/dev/null)
    [ "$on" = "0000" ] && [ "$doing" = "Waiting for a call" ]
    return
  done
  return 1
}
# The process lives (a line that has ended stays a zombie until waited for).
alive() {
  [ -r "/proc/$1/stat" ] && [ "$(sed 's/^.*) //' "/proc/$1/stat" | cut -c1)" != Z ]
}
# Line 1 has stopped: each other line stops at the end of its run (the stop
# mark), and a run that waits for a call is ended now.
stop_when_free() {
  : >"$VEKO_STOP"
  while :; do
    running=
    n=2
    for pid in $pids; do
      if alive "$pid"; then
        running=yes
        if line_waits "$n"; then
          kill -TERM "-$pid" 2>/dev/null
          window=$(echo $windows | cut -d ' ' -f $((n - 1)))
          [ -n "$window" ] && tmux kill-window -t "$window" 2>/dev/null
        fi
      fi
      n=$((n + 1))
    done
    [ -n "$running" ] || return 0
    sleep 1
  done
}
stop_lines() {
  [ -n "$run" ] && kill -TERM "$run" 2>/dev/null
  for pid in $pids; do kill -TERM "-$pid" 2>/dev/null; done
  for window in $windows; do tmux kill-window -t "$window" 2>/dev/null; done
  rm -rf "$marks"
  return 0
}
trap 'stop_lines; exit 0' HUP INT TERM

if [ -n "$tmux_consoles" ]; then
  tmux rename-window "line 1" 2>/dev/null
  handover=$(mktemp -d) || exit 1
  # The window's own program tells the loader its terminal, gives it up as
  # its controlling terminal for the line to take, and stays without reading
  # it until the window is closed.
  console='
    use POSIX ();
    my $file = shift;
    $SIG{HUP} = "IGNORE";  # what giving up the terminal sends its own group
    ioctl(STDIN, 0x5422, 0);  # TIOCNOTTY
    $SIG{HUP} = "DEFAULT";
    open(my $f, ">", "$file.new") or exit 1;
    print $f POSIX::ttyname(0), "\n";
    close $f;
    rename("$file.new", $file);
    select(undef, undef, undef, undef) while 1;
  '
fi
n=2
while [ "$n" -le "$lines" ]; do
  tty=-
  window=-
  if [ -n "$tmux_consoles" ]; then
    window=$(tmux new-window -d -P -F '#{window_id}' -n "line $n" perl -e "$console" "$handover/$n")
    tries=0
    while [ ! -f "$handover/$n" ] && [ "$tries" -lt 100 ]; do
      sleep 0.05
      tries=$((tries + 1))
    done
    tty=$(cat "$handover/$n" 2>/dev/null)
    [ -n "$tty" ] || tty=-
    windows="$windows $window"
  fi
  if [ "$tty" = "-" ]; then
    setsid /bin/sh "$self" --line "$n" - "$window" "$@" </dev/null >/dev/null 2>&1 &
  else
    setsid /bin/sh "$self" --line "$n" "$tty" "$window" "$@" &
  fi
  pids="$pids $!"
  n=$((n + 1))
done
[ -n "$handover" ] && rm -rf "$handover"

if [ -t 0 ]; then
  runs_waited=yes
  exec 9<&0
  run_line 1 "$@"
  echo "Line 1 has stopped; the other lines stop as soon as they wait for a call."
  stop_when_free
else
  # A service: every line without a console, until SIGTERM (the trap).
  setsid /bin/sh "$self" --line 1 - - "$@" </dev/null >/dev/null 2>&1 &
  pids="$pids $!"
  wait
fi
stop_lines
exit 0
