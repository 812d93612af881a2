#!/usr/bin/env python3
"""The native editor's numbers for the web benchmark, the same moments as in the page:
start to title screen, key to screen, busy time per second at rest and while playing.
Runs build/tuergong on a pseudo-terminal of its own (80x25, TERM=xterm-256color) with the
sound as users hear it: through a sound server (a private PulseAudio daemon with a null
sink, as the playback benchmark's), the program choosing its output by itself. The COM
ports are the page's: COM2 the emulated gong, no others. Prints one JSON line.
    native_numbers.py PATH_TO_TUERGONG"""
import json
import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

HERE = os.path.dirname(os.path.abspath(__file__))
PULSE = os.path.join(HERE, "..", "..", "tests", "support", "private_pulse.sh")


def busy_ms(pid):
    """Time on a CPU of all the program's threads (its sound output has one of its own),
    from the scheduler's own count (nanoseconds; the clock ticks of /proc/PID/stat are
    10 ms, too coarse for a program at rest)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that has just ended
    return total / 1e6


class SoundServer:
    """A private PulseAudio daemon in a folder of its own: no user's server is touched."""

    def __init__(self, folder):
        self.folder = folder
        if subprocess.run(["bash", PULSE, "start", folder]).returncode != 0:
            raise SystemExit("the private sound server did not start")
        self.env = {"XDG_RUNTIME_DIR": folder, "HOME": folder,
                    "PULSE_RUNTIME_PATH": os.path.join(folder, "pulse")}

    def streams(self):
        """The streams playing into the server now."""
        out = subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True,
                             text=True, env=dict(os.environ, **self.env)).stdout
        return [line for line in out.splitlines() if line.strip()]

    def stop(self):
        subprocess.run(["bash", PULSE, "stop", self.folder])


class Editor:
    def __init__(self, binary, drive, state, sound_env):
        env = dict(os.environ, TERM="xterm-256color", TUERGONG_DRIVE_C=drive,
                   TUERGONG_COM1="none", TUERGONG_COM2="sim", TUERGONG_COM3="none",
                   TUERGONG_COM4="none", XDG_STATE_HOME=state,
                   **sound_env)
        for name in ("TUERGONG_SOUND", "SDL_AUDIODRIVER"):
            env.pop(name, None)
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
    with tempfile.TemporaryDirectory() as drive, tempfile.TemporaryDirectory() as sound, \
            tempfile.TemporaryDirectory() as state:
        server = SoundServer(sound)
        try:
            numbers = measure(binary, drive, state, server)
        finally:
            server.stop()
    print(json.dumps(numbers))


def measure(binary, drive, state, server):
    e = Editor(binary, drive, state, server.env)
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
    streams = server.streams()
    os.kill(e.pid, 9)
    os.waitpid(e.pid, 0)
    if not streams:
        raise SystemExit("the native editor played nothing into the sound server")
    return {"title_s": title_s, "key_ms": statistics.median(times),
            "idle_ms_per_s": idle, "playing_ms_per_s": playing,
            "size_bytes": os.path.getsize(binary)}


main()
