#!/usr/bin/env python3
"""Runs a command under an X server of its own and exits with its code. The server picks a free
display itself (-displayfd): xvfb-run -a races other servers started at the same time for the
number, and the command then found no display."""
import os
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: with_xvfb.py COMMAND [ARGUMENT...]")
    r, w = os.pipe()
    # xvfb-run's screen; no auto-repeat (a key held under load would repeat).
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset", "-r"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    if not number:
        server.wait()
        sys.exit("Xvfb did not report a display")
    try:
        code = subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=":" + number)).returncode
    finally:
        server.terminate()
        server.wait()
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
