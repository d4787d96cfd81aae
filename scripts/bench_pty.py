"""What the benchmark scripts share: a free loopback port, and a program on a
pseudo-terminal of its own whose output is drained into memory."""

import os
import pty
import signal
import socket
import subprocess
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class OnPty:
    """A program on a pseudo-terminal of its own, its output drained into memory."""

    def __init__(self, argv, cwd=None, env=None):
        master, slave = pty.openpty()
        environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        environment.update(env or {})
        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                        env=environment, start_new_session=True)
        os.close(slave)
        self.master = master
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
