"""The line's figures (see bench-line.sh): python3 bench_line.py VEKO LOADER DEMO_DIR."""
import os, random, re, select, shutil, socket, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pty import OnPty, cursor_reports, free_port

VEKO, LOADER, DEMO = sys.argv[1], sys.argv[2], sys.argv[3]
PROMPT = b"First name:  "
READY = b"Quit (ESC)"
RUNS = 7
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, NAWS, SGA, ECHO, BINARY = 24, 31, 3, 1, 0


class Caller:
    """A TCP caller. quick: answers the telnet options at once (terminal type
    ANSI, window 80x24) and cursor position requests as a CP437 terminal does,
    as telnet programs do; else answers nothing."""

    def __init__(self, port, quick=True, timeout=30):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.quick = quick
        self.data = bytearray()
        self.pending = b""
        self.closed = False
        self.bytes = 0
        self.column = 0

    def _take(self, chunk):
        self.bytes += len(chunk)
        if not self.quick:
            self.data += chunk
            return
        buf = self.pending + chunk
        self.pending = b""
        out = bytearray()
        reply = bytearray()
        i = 0
        while i < len(buf):
            j = buf.find(b"\xff", i)
            if j < 0:
                out += buf[i:]
                break
            out += buf[i:j]
            if j + 1 >= len(buf):
                self.pending = buf[j:]
                break
            verb = buf[j + 1]
            if verb == IAC:
                out.append(IAC)
                i = j + 2
            elif verb in (DO, DONT, WILL, WONT):
                if j + 2 >= len(buf):
                    self.pending = buf[j:]
                    break
                opt = buf[j + 2]
                if verb == DO:
                    reply += bytes([IAC, WILL if opt in (TTYPE, NAWS, SGA, BINARY) else WONT, opt])
                    if opt == NAWS:
                        reply += bytes([IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE])
                elif verb == WILL:
                    reply += bytes([IAC, DO if opt in (ECHO, SGA, BINARY) else DONT, opt])
                i = j + 3
            elif verb == SB:
                end = buf.find(bytes([IAC, SE]), j)
                if end < 0:
                    self.pending = buf[j:]
                    break
                if buf[j + 2] == TTYPE and buf[j + 3] == 1:
                    reply += bytes([IAC, SB, TTYPE, 0]) + b"ANSI" + bytes([IAC, SE])
                i = end + 2
            else:
                i = j + 2
        if b"\x1b[6n" in out:
            answers, self.column = cursor_reports(bytes(out), self.column)
            reply += answers
        if reply:
            self.sock.sendall(bytes(reply))
        self.data += out

    def read_until(self, text, seconds=30, keep=True):
        until = time.monotonic() + seconds
        start = 0
        while not self.closed:
            at = self.data.find(text, start)
            if at >= 0:
                return True
            start = max(0, len(self.data) - len(text))
            left = until - time.monotonic()
            if left <= 0:
                return False
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(1 << 20)
            except socket.timeout:
                return False
            except OSError:
                chunk = b""
            if not chunk:
                self.closed = True
                break
            self._take(chunk)
            if not keep and len(self.data) > (1 << 16):
                del self.data[: len(self.data) - 256]
                start = 0
        return self.data.find(text) >= 0

    def close(self):
        self.sock.close()


def board(port, login=None, ssh_port=None, web_port=None):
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
    if web_port is not None:
        device += b",web:127.0.0.1:%d" % web_port
    text = re.sub(rb"(?im)^COM1_DEVICE=.*$", b"COM1_DEVICE=" + device + b"\r", text)
    text = re.sub(rb"(?im)^LINES=.*$", b"LINES=1\r", text)  # the one line measured
    with open(ini, "wb") as f:
        f.write(text)
    if login is not None:
        with open(os.path.join(directory, "LOGIN.BLT"), "wb") as f:
            f.write(login)
    return directory


def memory(pid):
    """Resident, proportional, private and anonymous memory of a process, KiB.
    A shared library's pages count as private while no other process maps
    them: the anonymous part is what the board holds itself."""
    figures = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":"):
                figures[parts[0][:-1]] = int(parts[1])
    private = figures.get("Private_Clean", 0) + figures.get("Private_Dirty", 0)
    return figures.get("Rss", 0), figures.get("Pss", 0), private, figures.get("Anonymous", 0)


def connect_to_prompt(quick):
    port = free_port()
    directory = board(port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    time.sleep(0.2)  # the board waits at READY
    start = time.monotonic()
    caller = Caller(port, quick)
    ok = caller.read_until(PROMPT)
    took = time.monotonic() - start
    mem = memory(console.process.pid)
    caller.close()
    console.stop()
    shutil.rmtree(directory)
    return (took if ok else float("nan")), mem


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


def dial(port, quick, seconds=30):
    """Dials until the listener takes the call; the caller, or None."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        try:
            return Caller(port, quick)
        except OSError:
            time.sleep(0.0005)
    return None


def dial_during_start(starts=20):
    """Callers who dial at random moments of the start: how many are hung up on."""
    hung_up = 0
    for n in range(starts):
        port = free_port()
        directory = board(port)
        console = OnPty([VEKO, "/RU"], cwd=directory)
        time.sleep(random.uniform(0, 0.015))  # the start takes some 15 ms
        caller = dial(port, quick=n % 4 != 3)
        if caller is None or not caller.read_until(PROMPT, 15):
            hung_up += 1
        if caller:
            caller.close()
        console.stop()
        shutil.rmtree(directory)
    return hung_up


def hand_overs(count=12, held_seconds=2.5):
    """Calls through the loader, short and held; each next caller dials within
    a millisecond of the last one's hang-up, every other one with a client
    that answers nothing. The hang-up to the next prompt for each kind of
    call and caller, and how many callers were hung up on."""
    port = free_port()
    directory = board(port)
    shutil.copy(LOADER, os.path.join(directory, "bbs.sh"))
    loader = OnPty(["/bin/sh", os.path.join(directory, "bbs.sh")], cwd=directory, env={"VEKO": VEKO})
    assert loader.wait_for(READY), "no READY"
    took = {}
    hung_up = 0
    caller = dial(port, True)
    caller.read_until(PROMPT)
    for n in range(count):
        is_held = n % 4 >= 2
        quick = n % 2 == 0
        if is_held:
            time.sleep(held_seconds)
        start = time.monotonic()
        caller.close()
        while True:
            caller = dial(port, quick)
            if caller is not None and caller.read_until(PROMPT, 60):
                break
            hung_up += 1
            if caller:
                caller.close()
        took.setdefault((is_held, quick), []).append(time.monotonic() - start)
    caller.close()
    loader.stop()
    shutil.rmtree(directory)
    return took, hung_up


LINE = b"The quick brown fox jumps over the lazy dog; the five boxing wizards jump quickly.\r\n"
DISPLAY = b"~n\r\n" + LINE * ((1 << 20) // len(LINE))


def display_telnet():
    port = free_port()
    directory = board(port, login=DISPLAY)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    caller = Caller(port, True)
    assert caller.read_until(b"The quick", 30), "no display"
    start = time.monotonic()
    first = caller.bytes
    ok = caller.read_until(PROMPT, 120, keep=False)
    took = time.monotonic() - start
    moved = caller.bytes - first
    mem = memory(console.process.pid)
    caller.close()
    console.stop()
    shutil.rmtree(directory)
    return (moved / took / 1e6 if ok else float("nan")), mem


def ssh_command(port):
    return ["ssh", "-tt", "-F", "/dev/null", "-p", str(port), "-o", "UserKnownHostsFile=/dev/null",
            "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR", "bbs@127.0.0.1"]


def display_ssh():
    port, ssh_port = free_port(), free_port()
    directory = board(port, login=DISPLAY, ssh_port=ssh_port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    # The client's output goes to a pipe, read as fast as it comes.
    client = subprocess.Popen(ssh_command(ssh_port), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, TERM="ansi"))
    fd = client.stdout.fileno()
    seen = bytearray()
    start = None
    moved = 0
    until = time.monotonic() + 120
    ok = False
    while time.monotonic() < until:
        r, _, _ = select.select([fd], [], [], 1)
        if not r:
            continue
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            break
        if start is None:
            seen += chunk
            if b"The quick" in seen:
                start = time.monotonic()
                seen = seen[-64:]
            continue
        moved += len(chunk)
        seen = seen[-64:] + chunk[-64:] if len(chunk) > 64 else seen[-64:] + chunk
        if PROMPT in seen:
            ok = True
            break
    took = time.monotonic() - start if start else float("nan")
    client.kill()
    client.wait()
    console.stop()
    shutil.rmtree(directory)
    return moved / took / 1e6 if ok else float("nan")


WEB_CLIENT = r'''
import asyncio, sys, time, websockets
async def main(port):
    async with websockets.connect(f"ws://127.0.0.1:{port}/", subprotocols=["veko"],
                                  origin=f"http://127.0.0.1:{port}", max_size=None) as ws:
        seen = b""; start = None; moved = 0
        async for message in ws:
            data = message if isinstance(message, bytes) else message.encode()
            if start is None:
                seen += data
                if b"The quick" in seen:
                    start = time.monotonic(); seen = b""
                continue
            moved += len(data)
            seen = seen[-64:] + data[-64:]
            if b"First name:" in seen:
                print(moved / (time.monotonic() - start) / 1e6); return
asyncio.run(main(int(sys.argv[1])))
'''


def display_web():
    port, web_port = free_port(), free_port()
    directory = board(port, login=DISPLAY, web_port=web_port)
    console = OnPty([VEKO, "/RU"], cwd=directory)
    assert console.wait_for(READY), "no READY"
    try:
        out = subprocess.run(["/usr/bin/python3", "-c", WEB_CLIENT, str(web_port)], capture_output=True,
                             timeout=120, text=True).stdout.strip()
        rate = float(out) if out else float("nan")
    except subprocess.TimeoutExpired:
        rate = float("nan")
    console.stop()
    shutil.rmtree(directory)
    return rate


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def ms(seconds):
    return seconds * 1000


print("veko:", VEKO)
print("loader:", LOADER)
quick = [connect_to_prompt(True) for _ in range(RUNS)]
raw = [connect_to_prompt(False) for _ in range(RUNS)]
print("connect to the first prompt, board waiting:    %.1f ms (client answering the options), "
      "%.1f ms (client answering nothing)" % (ms(median([r[0] for r in quick])), ms(median([r[0] for r in raw]))))
rss, pss, private, anonymous = (median([r[1][i] for r in quick]) / 1024 for i in range(4))
print("one caller at the first prompt:                 %.1f MiB resident, %.1f MiB proportional, "
      "%.1f MiB private, %.1f MiB of it anonymous (the board's own)" % (rss, pss, private, anonymous))
print("process start to READY:                         %.1f ms" % ms(median([start_to_ready() for _ in range(RUNS)])))
print("callers dialling during the start, hung up on:  %d of 20" % dial_during_start())
took, hung_up = hand_overs()
print("hang-up to the next caller's prompt (loader):   short calls %.0f ms, held %.0f ms (clients answering "
      "the options); short %.0f ms, held %.0f ms (answering nothing); %d of %d callers hung up on" %
      tuple([ms(median(took.get(k, []))) for k in ((False, True), (True, True), (False, False), (True, False))] +
            [hung_up, sum(len(v) for v in took.values())]))
# The displays take some 20 ms each: the kinds of caller take turns, so that
# what else the machine does falls on all of them alike, and each kind is
# set against the telnet display of its own turn.
have_ssh = shutil.which("ssh") is not None
have_web = subprocess.run(["/usr/bin/python3", "-c", "import websockets"], capture_output=True).returncode == 0
rates = {"telnet": [], "ssh": [], "web": []}
results = []
for _ in range(RUNS):
    results.append(display_telnet())
    rates["telnet"].append(results[-1][0])
    if have_ssh:
        rates["ssh"].append(display_ssh())
    if have_web:
        rates["web"].append(display_web())
telnet_rate = median(rates["telnet"])


def of_telnet(kind):
    return median([r / t for r, t in zip(rates[kind], rates["telnet"]) if r == r and t == t])


print("nonstop display of 1 MiB to a telnet caller:    %.1f MB/s" % telnet_rate)
if have_ssh:
    print("nonstop display of 1 MiB to an SSH caller:      %.1f MB/s (%.2f of telnet)" %
          (median(rates["ssh"]), of_telnet("ssh")))
if have_web:
    print("nonstop display of 1 MiB to a web caller:       %.1f MB/s (%.2f of telnet)" %
          (median(rates["web"]), of_telnet("web")))
else:
    print("nonstop display to a web caller: python3-websockets is not installed")
