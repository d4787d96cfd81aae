#!/bin/sh
# Loads and recycles VEKO: one run of the board serves one call, so the next
# run starts as soon as the last one ends. Exit code 1 (Quit at the READY
# menu) stops the loader; any other code starts the board again.
#
# The telnet modem's listening socket is held here for all the runs, so a
# caller who dials while one run ends and the next starts waits in its
# backlog and is answered, never refused. A service manager may pass the
# socket instead (socket activation: LISTEN_FDS); each run is handed it.
cd "$(dirname "$0")" || exit 1
self=$(pwd)/$(basename "$0")
VEKO=${VEKO:-veko}

# The telnet modem's address from VEKO.INI: COMn_DEVICE=telnet:[HOST:]PORT
# of the COM_PORT in use.
ini_value() {
  for ini in *; do
    case "$ini" in [Vv][Ee][Kk][Oo].[Ii][Nn][Ii]) ;; *) continue ;; esac
    sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" "$ini" | tr -d '\r' | head -n 1
    return
  done
}
if [ -z "$LISTEN_FDS" ]; then
  com=$(ini_value COM_PORT)
  device=$(ini_value "COM${com:-1}_DEVICE")
  case "$device" in
  [Tt][Ee][Ll][Nn][Ee][Tt]:*)
    address=${device#*:}
    case "$address" in
    *:*) host=${address%:*} port=${address##*:} ;;
    *) host=127.0.0.1 port=$address ;;
    esac
    host=${host#[}
    host=${host%]}
    # perl is always there on Debian (perl-base). It binds the socket as
    # descriptor 3 and starts this loader again with it; if it cannot, the
    # loader goes on without it and each run listens for itself.
    if command -v perl >/dev/null 2>&1; then
      exec perl -MSocket=:addrinfo,SOCK_STREAM,SOL_SOCKET,SO_REUSEADDR -MPOSIX=dup2 -e '
        my ($host, $port, @loader) = @ARGV;
        $^F = 3;  # descriptor 3 stays open across exec
        my ($error, @found) = getaddrinfo($host, $port, {socktype => SOCK_STREAM, flags => AI_PASSIVE});
        for my $a (@found) {
          socket(my $s, $a->{family}, $a->{socktype}, $a->{protocol}) or next;
          setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1);
          bind($s, $a->{addr}) && listen($s, 64) or next;
          fileno($s) == 3 or dup2(fileno($s), 3) or next;
          $ENV{LISTEN_FDS} = 1;
          exec @loader;
        }
        warn "bbs.sh: cannot hold $host:$port ($!); each run listens for itself\n";
        $ENV{LISTEN_FDS} = 0;
        exec @loader;
      ' "$host" "$port" /bin/sh "$self" "$@"
    fi
    ;;
  esac
fi

quick=0
while :; do
  started=$(date +%s)
  # Each run is handed the socket as its own (LISTEN_PID is its process).
  /bin/sh -c 'LISTEN_PID=$$; export LISTEN_PID; exec "$0" /RU "$@"' "$VEKO" "$@"
  code=$?
  [ "$code" -eq 1 ] && exit 0
  # A run that ended badly waits a little, so the loader never spins; NODE.LOG
  # tells why. So do runs that keep ending as soon as they start.
  if [ $(($(date +%s) - started)) -lt 2 ]; then quick=$((quick + 1)); else quick=0; fi
  if [ "$code" -ne 0 ]; then
    sleep 5
  elif [ "$quick" -ge 3 ]; then
    sleep 1
  fi
done
