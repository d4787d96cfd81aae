"""What the benchmark scripts share: a free loopback port, a program on a
pseudo-terminal of its own whose output is drained into memory, and the
answers a terminal gives to cursor position requests."""

import os
import pty
import re
import signal
import socket
import subprocess
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cursor_reports(text, column):
    """The answers a CP437 terminal gives to the cursor position requests in
    text (row 1, the column its glyphs have moved to), and the column after
    it: a glyph per byte, CR back to the start, escape sequences none."""
    answers = b""
    i = 0
    while i < len(text):
        c = text[i]
        if c == 0x1B:
            m = re.match(rb"\x1b\[[0-9;?]*[@-~]|\x1b.", text[i:])
            if m and m.group(0) == b"\x1b[6n":
                answers += b"\x1b[1;%dR" % (column + 1)
            i += len(m.group(0)) if m else 1
            continue
        if c == 13:
            column = 0
        elif c >= 32:
            column += 1
        i += 1
    return answers, column


class OnPty:
    """A program on a pseudo-terminal of its own, its output drained into
    memory; with answers_cursor_reports its terminal answers them, as a CP437
    terminal does."""

    def __init__(self, argv, cwd=None, env=None, answers_cursor_reports=False):
        master, slave = pty.openpty()
        environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        environment.update(env or {})
        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                        env=environment, start_new_session=True)
        os.close(slave)
        self.master = master
        self.answers_cursor_reports = answers_cursor_reports
        self.line = b""  # the output since the last CR, where the cursor's column comes from
        self.output = bytearray()
        self.closed = False
        self.lock = threading.Condition()
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 1 << 16)
            except OSError:
                data = b""
            if self.answers_cursor_reports and data:
                if b"\x1b[6n" in data:  # answered from where this read began
                    _, column = cursor_reports(self.line, 0)
                    answers, _ = cursor_reports(data, column)
                    os.write(self.master, answers)
                cut = data.rfind(b"\r")
                self.line = (data[cut:] if cut >= 0 else self.line + data)[-1024:]
            with self.lock:
                if not data:
                    self.closed = True
                    self.lock.notify_all()
                    return
                self.output += data
                self.lock.notify_all()

    def wait_for(self, text, start=0, seconds=30):
        until = time.monotonic() + seconds
        with self.lock:
            # Each look goes over what came since the last one only.
            while self.output.find(text, start) < 0:
                start = max(start, len(self.output) - len(text))
                left = until - time.monotonic()
                if left <= 0 or self.closed:
                    return False
                self.lock.wait(min(left, 0.05))
        return True

    def send(self, keys):
        os.write(self.master, keys)

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass
