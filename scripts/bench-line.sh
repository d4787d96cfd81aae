#!/bin/sh
# The line's figures with the system's telnet and ssh clients on loopback:
# connect to the first prompt, start to READY, start to the first prompt for
# a caller already dialling, one caller's hang-up to the next caller's prompt
# through the loader, a 1 MiB nonstop display, and resident memory (also
# under a key flood); then SSH against telnet (connect to the first prompt, a
# 1 MiB display) and the cost of the UTF-8 translation on a display of box
# drawing.
#
#   scripts/bench-line.sh [VEKO_BINARY [LOADER]]
#
# Defaults: build-release/veko (built here when missing) and demo/bbs.sh.
# Each figure is the median of a few runs. Needs python3, telnet and perl
# (and ssh for the SSH figures).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
veko=${1:-$here/build-release/veko}
loader=${2:-$here/demo/bbs.sh}
if [ ! -x "$veko" ] && [ -z "$1" ]; then
  cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DVEKO_TESTS=OFF >/dev/null
  cmake --build "$here/build-release" -j6 --target veko >/dev/null
fi
VEKO_SCRIPTS=$here/scripts exec python3 - "$veko" "$loader" "$here/demo" <<'PYTHON'
import os, pty, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, threading, time
sys.path.insert(0, os.environ["VEKO_SCRIPTS"])
from bench_pty import OnPty, free_port

VEKO, LOADER, DEMO = sys.argv[1], sys.argv[2], sys.argv[3]
PROMPT = b"First name:  "
READY = b"Quit (ESC)"
RUNS = 5


def board(port, login=None, ssh_port=None):
    directory = tempfile.mkdtemp(prefix="veko-bench-")
    for name in os.listdir(DEMO):
        source = os.path.join(DEMO, name)
        if os.path.isfile(source):
            shutil.copy(source, directory)
    ini = os.path.join(directory, "VEKO.INI")
    with open(ini, "rb") as f:
        text = f.read()
    device = b"telnet:127.0.0.1:%d" % port
    if ssh_port is not None:
        device += b",ssh:127.0.0.1:%d" % ssh_port
    text = re.sub(rb"(?im)^COM1_DEVICE=.*$", b"COM1_DEVICE=" + device + b"\r", text)
    with open(ini, "wb") as f:
        f.write(text)
    if login is not None:
        with open(os.path.join(directory, "LOGIN.BLT"), "wb") as f:
            f.write(login)
    return directory


def telnet(port, term="ansi"):
    # TERM=ansi: a CP437 caller, bytes as they are (xterm-256color: UTF-8).
    return OnPty(["telnet", "-8", "127.0.0.1", str(port)], env={"TERM": term})


def ssh(port, term="ansi"):
    return OnPty(["ssh", "-tt", "-F", "/dev/null", "-p", str(port), "-o", "UserKnownHostsFile=/dev/null",
                  "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR", "bbs@127.0.0.1"], env={"TERM": term})


def call(kind, port, ssh_port, term="ansi"):
    return ssh(ssh_port, term) if kind == "ssh" else telnet(port, term)


def rss_kib(pid, field="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def connect_to_prompt(kind="telnet"):
    port, ssh_port = free_port(), free_port()
    directory = board(port, ssh_port=ssh_port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    if kind == "ssh":  # the host key is made once, at the first start: not timed
        first = ssh(ssh_port)
        first.wait_for(PROMPT)
        first.stop()
        console.stop()
        console = OnPty([VEKO, "/RU"], cwd=directory)
        assert console.wait_for(READY), "no READY"
    start = time.monotonic()
    caller = call(kind, port, ssh_port)
    ok = caller.wait_for(PROMPT)
    took = time.monotonic() - start
    resident = rss_kib(console.process.pid)
    caller.stop()
    console.stop()
    shutil.rmtree(directory)
    return took if ok else float("nan"), resident


def start_to_ready():
    port = free_port()
    directory = board(port)
    start = time.monotonic()
    console = OnPty([VEKO, "/RU"], cwd=directory)
    ok = console.wait_for(READY)
    took = time.monotonic() - start
    console.stop()
    shutil.rmtree(directory)
    return took if ok else float("nan")


def start_to_prompt_with_caller_dialling():
    """The caller dials again and again from the moment the board is started."""
    port = free_port()
    directory = board(port)
    start = time.monotonic()
    console = OnPty([VEKO, "/RU"], cwd=directory)
    caller = socket.socket()
    while True:
        try:
            caller.connect(("127.0.0.1", port))
            break
        except OSError:
            caller.close()
            caller = socket.socket()
            time.sleep(0.001)
    seen = b""
    caller.settimeout(30)
    while PROMPT not in seen:
        data = caller.recv(65536)
        if not data:
            break
        seen += data
    took = time.monotonic() - start
    caller.close()
    console.stop()
    shutil.rmtree(directory)
    return took if PROMPT in seen else float("nan")


def hang_up_to_next_prompt():
    port = free_port()
    directory = board(port)
    shutil.copy(LOADER, os.path.join(directory, "bbs.sh"))
    loader = OnPty(["/bin/sh", os.path.join(directory, "bbs.sh")], cwd=directory, env={"VEKO": VEKO})
    assert loader.wait_for(READY), "no READY"
    first = telnet(port)
    assert first.wait_for(PROMPT), "first caller got no prompt"
    start = time.monotonic()
    first.stop()  # the client dies: its connection is closed
    refused = 0
    while True:
        second = telnet(port)
        if second.wait_for(PROMPT, seconds=60):
            break
        refused += 1
        second.stop()
    took = time.monotonic() - start
    busy = second.output.count(b"busy")
    second.stop()
    loader.stop()
    shutil.rmtree(directory)
    return took, refused + busy


def nonstop_display(kind="telnet", term="ansi", boxes=False):
    line = b"The quick brown fox jumps over the lazy dog; the five boxing wizards jump quickly.\r\n"
    if boxes:  # box drawing and accents, which UTF-8 takes two or three bytes for
        line = b"\xc9\xcd\xcd\xcd\xbb The quick brown fox jumps over the lazy dog \x82\x85\x8a \xba\xb3\xc4\xc4\xd9\r\n"
    text = b"~n\r\n" + line * ((1 << 20) // len(line))
    port, ssh_port = free_port(), free_port()
    directory = board(port, login=text, ssh_port=ssh_port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    caller = call(kind, port, ssh_port, term)
    # From the first lines of the text to the prompt after it.
    assert caller.wait_for(b"The quick", seconds=30), "no display"
    start = time.monotonic()
    ok = caller.wait_for(PROMPT, seconds=120)
    took = time.monotonic() - start
    peak = rss_kib(console.process.pid, "VmHWM")
    caller.stop()
    console.stop()
    shutil.rmtree(directory)
    return (len(text) / took / 1e6 if ok else float("nan")), peak


def key_flood(megabytes=64):
    port = free_port()
    directory = board(port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    caller = socket.create_connection(("127.0.0.1", port))
    seen = b""
    while PROMPT not in seen:
        seen += caller.recv(65536)
    caller.setblocking(False)
    chunk = b"x" * 65536
    sent = 0
    until = time.monotonic() + 60
    while sent < megabytes << 20 and time.monotonic() < until:
        try:
            sent += caller.send(chunk)
        except BlockingIOError:
            time.sleep(0.0005)
        try:
            caller.recv(1 << 20)
        except (BlockingIOError, ConnectionError):
            pass
    time.sleep(0.5)
    peak = rss_kib(console.process.pid, "VmHWM")
    anonymous = rss_kib(console.process.pid, "RssAnon")
    caller.close()
    console.stop()
    shutil.rmtree(directory)
    return peak, anonymous, sent >> 20


def median(values):
    return statistics.median(values)


print("veko:", VEKO)
print("loader:", LOADER)
results = [connect_to_prompt() for _ in range(RUNS)]
print("connect to the first prompt, board waiting:   %.3f s" % median([r[0] for r in results]))
print("resident memory serving one caller:            %.1f MB" % (median([r[1] for r in results]) / 1024))
print("process start to READY (demo settings):        %.3f s" % median([start_to_ready() for _ in range(RUNS)]))
print("start to the first prompt, caller dialling:    %.3f s" %
      median([start_to_prompt_with_caller_dialling() for _ in range(3)]))
results = [hang_up_to_next_prompt() for _ in range(3)]
print("hang-up to the next caller's prompt (loader):  %.3f s, %d refused or busy" %
      (median([r[0] for r in results]), sum(r[1] for r in results)))
results = [nonstop_display() for _ in range(3)]
telnet_rate = median([r[0] for r in results])
print("nonstop display of 1 MiB to a telnet caller:   %.1f MB/s (peak %.1f MB resident)" %
      (telnet_rate, max(r[1] for r in results) / 1024))
if shutil.which("ssh"):
    telnet_connect = median([connect_to_prompt()[0] for _ in range(RUNS)])
    ssh_connect = median([connect_to_prompt("ssh")[0] for _ in range(RUNS)])
    print("SSH connect to the first prompt:                %.3f s (telnet %.3f s, ratio %.2f)" %
          (ssh_connect, telnet_connect, ssh_connect / telnet_connect))
    results = [nonstop_display("ssh") for _ in range(3)]
    ssh_rate = median([r[0] for r in results])
    print("nonstop display of 1 MiB to an SSH caller:     %.1f MB/s (%.2f of telnet's)" %
          (ssh_rate, ssh_rate / telnet_rate))
cp437_rate = median([nonstop_display(boxes=True)[0] for _ in range(3)])
utf8_rate = median([nonstop_display(term="xterm-256color", boxes=True)[0] for _ in range(3)])
print("1 MiB of box drawing, telnet: CP437 %.1f MB/s, UTF-8 %.1f MB/s (board bytes; ratio %.2f)" %
      (cp437_rate, utf8_rate, utf8_rate / cp437_rate))
peak, anonymous, flooded = key_flood()
# The log-in the flood goes through checks passwords: the hashing library's
# code pages count in the peak; what the board holds itself is the anonymous
# part.
print("peak resident memory under a %d MiB key flood:  %.1f MB (%.1f MB anonymous)" %
      (flooded, peak / 1024, anonymous / 1024))
PYTHON
