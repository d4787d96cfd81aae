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

failures=0
while :; do
  # Each run is handed the socket as its own (LISTEN_PID is its process).
  /bin/sh -c 'LISTEN_PID=$$; export LISTEN_PID; exec "$0" /RU "$@"' "$VEKO" "$@"
  code=$?
  [ "$code" -eq 1 ] && exit 0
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
