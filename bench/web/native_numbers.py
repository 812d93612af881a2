#!/usr/bin/env python3
"""The native editor's numbers for the web benchmark, the same moments as in the page:
start to title screen, key to screen, busy time per second at rest and while playing.
Runs build/tuergong on a pseudo-terminal of its own (80x25, TERM=xterm-256color, no sound
output) and prints one JSON line.  native_numbers.py PATH_TO_TUERGONG"""
import json
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import time
import fcntl
import termios

def busy_ms(pid):
    """Time on a CPU, from the scheduler's own count (nanoseconds; the clock ticks of
    /proc/PID/stat are 10 ms, too coarse for a program at rest)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6


class Editor:
    def __init__(self, binary, drive):
        env = dict(os.environ, TERM="xterm-256color", TUERGONG_SOUND="none",
                   TUERGONG_DRIVE_C=drive, TUERGONG_COM1="none", TUERGONG_COM2="sim",
                   TUERGONG_COM3="none", TUERGONG_COM4="none")
        self.t0 = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(drive)
            os.execve(binary, [binary], env)
        self.out = b""

    def read_until(self, text, timeout=20):
        end = time.monotonic() + timeout
        while text.encode() not in self.out:
            left = end - time.monotonic()
            if left <= 0:
                raise SystemExit(f"native editor never showed {text!r}")
            if select.select([self.fd], [], [], left)[0]:
                try:
                    self.out += os.read(self.fd, 65536)
                except OSError:
                    raise SystemExit(f"native editor ended: {self.out[-300:]!r}")
        return time.monotonic()

    def drain(self, quiet=0.2):
        while select.select([self.fd], [], [], quiet)[0]:
            self.out += os.read(self.fd, 65536)

    def key(self, seq):
        os.write(self.fd, seq)


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as drive:
        e = Editor(binary, drive)
        title_s = e.read_until("(Leertaste / Space)") - e.t0
        e.drain()
        e.key(b" ")
        e.read_until("Ges.-Zeilenanzahl:")
        e.drain()
        # Key to screen: Up and Down change the note; the time until the update starts.
        times = []
        for i in range(40):
            e.out = b""
            t = time.monotonic()
            e.key(b"\x1b[A" if i % 2 == 0 else b"\x1b[B")
            select.select([e.fd], [], [], 5)
            times.append((time.monotonic() - t) * 1000)
            e.drain(0.05)
        # At rest: the busy time of five seconds.
        b0, t0 = busy_ms(e.pid), time.monotonic()
        time.sleep(5)
        idle = (busy_ms(e.pid) - b0) / (time.monotonic() - t0)
        # Playing: 20 lines, F2, the busy time of three seconds of it.
        for _ in range(19):
            e.key(b"\r")
        e.drain(0.5)
        e.key(b"\x1bOQ")
        time.sleep(0.3)
        b0, t0 = busy_ms(e.pid), time.monotonic()
        time.sleep(3)
        playing = (busy_ms(e.pid) - b0) / (time.monotonic() - t0)
        os.kill(e.pid, 9)
        os.waitpid(e.pid, 0)
    print(json.dumps({"title_s": title_s, "key_ms": statistics.median(times),
                      "idle_ms_per_s": idle, "playing_ms_per_s": playing,
                      "size_bytes": os.path.getsize(binary)}))


main()
