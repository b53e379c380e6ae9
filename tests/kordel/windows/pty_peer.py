#!/usr/bin/env python3
"""The far ends of the serial cables for the Windows tests under wine.

Opens one pseudo-terminal per port named on the command line and plays the device at its far
end on the master side; wine's port table maps each slave device as that COM port.

    pty_peer.py --echo COM1 --frames COM2 --ready FILE [--lifetime SECONDS]

  --echo NAME    sends back every byte it receives
  --frames NAME  a meter: sends a 14-byte display frame every 100 ms and ignores what it gets
  --ready FILE   when every port is open, writes "NAME /dev/pts/N" lines to FILE (atomically)
  --lifetime S   ends after S seconds (default 600), so that it never outlives its run

Ends on SIGTERM or SIGINT. The slave sides stay open here too, in raw mode, so that the master
never reports a hang-up while no program has the port open.
"""
import argparse
import os
import pty
import select
import signal
import sys
import time
import tty

# A display frame of 1.234 V DC: byte i carries the index i (1..14) in its upper four bits.
FRAME = bytes([0x17, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
               0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8])
FRAME_PERIOD = 0.1


class Port:
    def __init__(self, name, mode):
        self.name = name
        self.mode = mode
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.path = os.ttyname(self.slave)
        self.pending = b""  # echo bytes the master could not take yet

    def send(self, data):
        """Writes what the line takes now; an echo keeps the rest for later, a frame is dropped."""
        try:
            written = os.write(self.master, data)
        except BlockingIOError:
            written = 0
        return data[written:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("--echo", action="append", default=[])
    parser.add_argument("--frames", action="append", default=[])
    parser.add_argument("--ready", required=True)
    parser.add_argument("--lifetime", type=float, default=600.0)
    args = parser.parse_args()

    running = True

    def stop(signum, frame):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    ports = [Port(name, "echo") for name in args.echo]
    ports += [Port(name, "frames") for name in args.frames]
    if not ports:
        parser.error("name at least one port")
    temporary = args.ready + ".tmp"
    with open(temporary, "w") as ready:
        for port in ports:
            ready.write(f"{port.name} {port.path}\n")
    os.replace(temporary, args.ready)

    end = time.monotonic() + args.lifetime
    next_frame = time.monotonic()
    while running and time.monotonic() < end:
        now = time.monotonic()
        if now >= next_frame:
            for port in ports:
                if port.mode == "frames":
                    port.send(FRAME)
            next_frame = now + FRAME_PERIOD
        writers = [p.master for p in ports if p.pending]
        timeout = max(0.0, min(next_frame, end) - time.monotonic())
        try:
            readable, writable, _ = select.select([p.master for p in ports], writers, [], timeout)
        except InterruptedError:
            continue
        for port in ports:
            if port.master in writable:
                port.pending = port.send(port.pending)
            if port.master in readable:
                try:
                    data = os.read(port.master, 4096)
                except (BlockingIOError, OSError):
                    continue
                if port.mode == "echo":
                    port.pending = port.send(port.pending + data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
