#!/usr/bin/env python3
"""Reads every fixture frame and capture with two builds of tessaro-cli and prints what differs.

    scripts/compare-builds.py OLD_BIN NEW_BIN [--jobs N] [--only TEXT]

OLD_BIN and NEW_BIN are the bin folders of two builds (build/default/bin of two checkouts, each
with its libkordel.so). Each frame of tests/fixtures/meter-frames.tsv (today's meter) and of
tests/fixtures/protocols/*.tsv (the other meters, with their --meter) goes into a
pseudo-terminal at the meter's pace, twice and then a known frame, and `tessaro-cli read
--count 3` reads it as plain lines, --tsv, --label, --tsv --label and with a correction; each
capture of tests/fixtures/streams/*.tsv is replayed at the pace it was recorded with. The
output is every changed line with the rows it occurs in, grouped, then the runs whose exit
status, standard error or number of lines changed. It changes nothing and exits with 0; a
change of behaviour is for the reader to judge.
"""
import argparse
import collections
import concurrent.futures
import glob
import os
import pty
import select
import signal
import subprocess
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
BYTE_S = 0.00417  # ten bits at 2400 baud
TIMEOUT_S = 0.12  # a "--" of the fixtures: one read time-out of the reader (101 ms) and a little
# Bytes sent this long after the reader opened the port: a reader that opens in the middle of
# what a meter sends drops the frame it joined, so the first frame must come after the open.
START_S = 0.3


class Feeder:
    """A raw pseudo-terminal: the feeder writes the master, tessaro-cli opens the slave."""

    def __init__(self, items, polled_frames=None):
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        os.close(slave)
        self.stop = False
        target = self._answer if polled_frames else self._send
        self.thread = threading.Thread(target=target, args=(polled_frames or items,), daemon=True)
        self.thread.start()

    def _opened(self):
        end = time.monotonic() + 10
        while time.monotonic() < end and not self.stop:
            p = select.poll()
            p.register(self.master, select.POLLOUT)
            ev = p.poll(10)
            if ev and not ev[0][1] & select.POLLHUP:
                return True
        return False

    def _write(self, b):
        try:
            os.write(self.master, bytes([b]))
            return True
        except OSError:
            return False

    def _drain(self):
        try:
            while select.select([self.master], [], [], 0)[0] and os.read(self.master, 256):
                pass
        except OSError:
            pass

    def _send(self, items):
        if not self._opened():
            return
        t = time.monotonic() + START_S
        for delay, b in items:
            t += delay
            time.sleep(max(0.0, t - time.monotonic()))
            if self.stop or not self._write(b):
                return
            self._drain()
        while not self.stop:
            time.sleep(0.02)
            self._drain()

    def _answer(self, frames):
        """A polled meter: each "D" is answered by the next frame, the last one repeated."""
        if not self._opened():
            return
        k = 0
        while not self.stop:
            if not select.select([self.master], [], [], 0.02)[0]:
                continue
            try:
                asked = os.read(self.master, 256).count(b"D")
            except OSError:
                return
            for _ in range(asked):
                for b in frames[min(k, len(frames) - 1)]:
                    time.sleep(0.002)
                    if self.stop or not self._write(b):
                        return
                k += 1

    def close(self):
        self.stop = True
        self.thread.join(timeout=5)
        os.close(self.master)


def frames_items(frames, byte_s=BYTE_S, gap_s=0.12):
    """(delay, byte) pairs: a byte every byte_s, gap_s before each further frame; -1 is a
    read time-out at that place."""
    items, pending = [], 0.0
    for k, frame in enumerate(frames):
        pending += gap_s if k else 0.0
        for b in frame:
            if b < 0:
                pending += TIMEOUT_S
                continue
            items.append((pending + (byte_s if items else 0.0), b))
            pending = 0.0
    return items


def capture_items(path):
    items, last = [], None
    for line in open(path):
        if line.startswith("#") or line.startswith("t_"):
            continue
        t, b = line.split()[:2]
        items.append((0.0 if last is None else float(t) - last, int(b, 16)))
        last = float(t)
    return items


def run(argv, feeder, limit):
    """tessaro-cli on the feeder's slave; SIGTERM after limit seconds."""
    env = dict(os.environ, KORDEL_COM1=feeder.path)
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        out, err = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate()
    feeder.close()
    return p.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def hex_bytes(text):
    return [-1 if t == "--" else int(t, 16) for t in text.split()]


def cases(fixtures):
    """(name, meter, frames, polled, modes, capture items)"""
    modes = [[], ["--tsv"], ["--label"], ["--tsv", "--label"], ["--tsv", "--cook", "1000", "0.5"]]
    known = hex_bytes("10 27 3D 40 55 65 7B 81 9F A0 B0 C0 D0 E0")  # 0123, today's meter
    for line in open(os.path.join(fixtures, "meter-frames.tsv")):
        f = line.rstrip("\n").split("\t")
        if line.startswith("#") or f[0] == "id" or len(f) < 2:
            continue
        yield f[0], None, [hex_bytes(f[1])] * 2 + [known], False, modes, None
    meters = {"fs9922": ["fs9922"], "es519xx": ["es519xx-19200", "es519xx-2400"],
              "ascii-d": ["ascii-d", "ascii-d-600"], "ut71x": ["ut71x"]}
    for table in sorted(glob.glob(os.path.join(fixtures, "protocols", "*.tsv"))):
        proto = os.path.basename(table)[:-4]
        rows = [(n, line.rstrip("\n").split("\t")) for n, line in enumerate(open(table), 1)
                if line.strip() and not line.startswith("#")]
        for meter in meters.get(proto, [proto]):
            for n, f in rows:
                frames = [hex_bytes(f[0])] * 2 + [hex_bytes(rows[0][1][0])]
                yield (f"{meter}:{n} ({f[2]})", meter, frames, proto.startswith("ascii-d"),
                       modes, None)
    for capture in sorted(glob.glob(os.path.join(fixtures, "streams", "*.tsv"))):
        yield (os.path.basename(capture), None, None, False, modes[:4],
               capture_items(capture))


def one(bindir, case, mode):
    name, meter, frames, polled, _, capture = case
    argv = [os.path.join(bindir, "tessaro-cli"), "read"] + mode
    if meter:
        argv += ["--meter", meter]
    if capture:
        feeder = Feeder(capture)
        limit = START_S + sum(d for d, _ in capture) + 2.6
    else:
        argv += ["--count", "3"]
        last = frames[-1]
        repeat = [(0.12 if i == 0 else BYTE_S, b) for i, b in enumerate(last)] * 30
        feeder = Feeder(frames_items(frames) + repeat, polled_frames=frames if polled else None)
        limit = 12
    rc, out, err = run(argv, feeder, limit)
    if capture:  # the DISCONNECTED lines after the capture's end depend on the time waited
        lines = out.rstrip("\n").split("\n")
        while lines and lines[-1] == "DISCONNECTED":
            lines.pop()
        out = "\n".join(lines)
    return rc, out, err


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("old", help="bin folder of the old build")
    ap.add_argument("new", help="bin folder of the new build")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--only", default="", help="only the cases whose name holds this text")
    ap.add_argument("--fixtures", default=FIXTURES)
    args = ap.parse_args()

    todo = [(c, m) for c in cases(args.fixtures) if args.only in c[0] for m in c[4]]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        old = [ex.submit(one, args.old, c, m) for c, m in todo]
        new = [ex.submit(one, args.new, c, m) for c, m in todo]
        pairs = [(c[0], " ".join(m), o.result(), n.result()) for (c, m), o, n in
                 zip(todo, old, new)]

    same = 0
    changed = collections.defaultdict(list)
    other = []
    for name, mode, (orc, oout, oerr), (nrc, nout, nerr) in pairs:
        if (orc, oout, oerr) == (nrc, nout, nerr):
            same += 1
            continue
        olines, nlines = oout.split("\n"), nout.split("\n")
        if orc != nrc or oerr != nerr or len(olines) != len(nlines):
            other.append(f"{name} [{mode}]: status {orc} -> {nrc}\n  old {oout!r} {oerr!r}\n"
                         f"  new {nout!r} {nerr!r}")
            continue
        for a, b in zip(olines, nlines):
            if a != b:
                changed[(mode, a, b)].append(name)
    print(f"{len(pairs)} runs of each build, {same} the same")
    for (mode, a, b), names in sorted(changed.items()):
        print(f"[{mode}] {a!r}\n     -> {b!r}\n     in {' '.join(sorted(set(names)))}")
    for text in other:
        print(text)


if __name__ == "__main__":
    main()
