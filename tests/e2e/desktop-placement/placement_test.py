#!/usr/bin/env python3
"""The real program under Xvfb + openbox: the first start shows the window at 1200 x 800, centred;
after a move and a resize, closing and starting again shows it at the same place and size.

usage: placement_test.py PATH/TO/orlune     (exit 77 = skipped: no program, or no X tools)
"""
import glob
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCREEN_W, SCREEN_H = 1920, 1080
# Window-manager frames and rounding may shift the reported inner position a little.
TOLERANCE = 40

results = {"passed": 0, "failed": 0}


def check(name, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(f"{'ok' if ok else 'FAIL'} - placement: {name}{'' if ok else ': ' + detail}", flush=True)


def wait_until(what, fn, timeout=30.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = fn()
        if value:
            return value
        time.sleep(step)
    raise RuntimeError(f"timed out waiting for {what}")


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        # On a loaded machine the window manager has been seen to die while starting: start it
        # again rather than run without one.
        for attempt in range(3):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until("the window manager", self.wm_ready, 20)
                break
            except RuntimeError:
                self.wm.kill()
                self.wm.wait()
                if attempt == 2:
                    raise

    def wm_ready(self):
        if self.wm.poll() is not None:
            raise RuntimeError("the window manager exited")
        return self.run("wmctrl", "-m").returncode == 0

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def visible_window(display, pid):
    out = display.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Orlune$").stdout.split()
    return out[0] if out else None


def geometry(display, wid):
    """Inner (client) position and size of the window, in pixels."""
    out = display.run("xdotool", "getwindowgeometry", "--shell", wid).stdout
    values = dict(re.findall(r"(\w+)=(-?\d+)", out))
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def start(display, program, env):
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def shown():
        if proc.poll() is not None:
            raise RuntimeError(f"the program exited with status {proc.returncode}")
        return visible_window(display, proc.pid)

    wid = wait_until("the window to be shown", shown, 60)
    # The page shows the window only after placing it; let the window manager settle.
    wait_until("a stable geometry", lambda: stable(display, wid), 10, 0.05)
    return proc, wid


def stable(display, wid):
    first = geometry(display, wid)
    time.sleep(0.3)
    return geometry(display, wid) == first


def close(display, proc, wid):
    display.run("wmctrl", "-i", "-c", wid)
    try:
        return proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


def stored_size(home):
    """(width, height) of the "window-state" record in the program's local storage, or None."""
    for db in glob.glob(f"{home}/data/**/*.localstorage", recursive=True):
        try:
            with sqlite3.connect(f"file:{db}?mode=ro", uri=True) as conn:
                row = conn.execute("SELECT value FROM ItemTable WHERE key = 'window-state'").fetchone()
        except sqlite3.Error:
            continue
        if row:
            value = row[0]
            text = value.decode("utf-16-le") if isinstance(value, bytes) else str(value)
            try:
                state = json.loads(text)
                return (state["width"], state["height"])
            except (ValueError, KeyError, TypeError):
                return None
    return None


def near(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    if not os.access(program, os.X_OK):
        print(f"skipped: {program} does not exist (the desktop program is not built)")
        return SKIP
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "wmctrl") if shutil.which(t) is None]
    if missing:
        print(f"skipped: missing {', '.join(missing)}")
        return SKIP

    home = tempfile.mkdtemp(prefix="orlune-placement-")
    display = Display()
    try:
        env = dict(display.env, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
                   XDG_CACHE_HOME=f"{home}/cache", NO_AT_BRIDGE="1")

        # First start: nothing stored.
        proc, wid = start(display, program, env)
        x, y, w, h = geometry(display, wid)
        check("first start is 1200 x 800", (w, h) == (1200, 800), f"got {w} x {h}")
        centre = (x + w // 2, y + h // 2)
        check("first start is centred", near(centre, (SCREEN_W // 2, SCREEN_H // 2)), f"centre at {centre}")

        # Move and resize, give the page time to save (it saves 500 ms after the last change).
        display.run("xdotool", "windowsize", wid, "900", "650")
        display.run("xdotool", "windowmove", wid, "200", "150")
        wait_until("the move", lambda: stable(display, wid) and geometry(display, wid)[2:] == (900, 650), 10, 0.05)
        moved = geometry(display, wid)
        # The page saves 500 ms after the last change and WebKit writes its local storage to disk
        # a little later; wait until the new size is on disk before closing.
        wait_until("the placement to be stored", lambda: stored_size(home) == tuple(moved[2:]), 30, 0.2)
        code = close(display, proc, wid)
        check("closing the window ends the program with status 0", code == 0, f"exit status {code}")

        # Second start: the same place and size.
        proc, wid = start(display, program, env)
        again = geometry(display, wid)
        check("the second start restores the size", again[2:] == moved[2:], f"{again[2:]} != {moved[2:]}")
        check("the second start restores the position", near(again[:2], moved[:2]), f"{again[:2]} != {moved[:2]}")
        close(display, proc, wid)
    except Exception as e:  # noqa: BLE001 - every fault is a failed run
        check("run", False, str(e))
    finally:
        display.close()
        shutil.rmtree(home, ignore_errors=True)

    print(f"{results['passed']} passed, {results['failed']} failed")
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
