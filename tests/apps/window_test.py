#!/usr/bin/env python3
"""Drives `wexui-demo --window` with real X input under Xvfb and checks what the demo reports.

usage: window_test.py DEMO CASE      CASE: open (click an item's button, arrow and type keys)
                                           rename (F2, a name with accents, Return)
                                           drag (a pump dragged after a valve with the mouse)

Exits 0 when the case held, 1 when it did not, 77 (skipped) when xvfb-run, xdotool or the demo's
window mode are missing. Every wait has a time limit; nothing waits on a fixed sleep alone.
"""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
WAIT_S = 20.0  # longest wait for one report line


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


class Failure(Exception):
    pass


ROW = re.compile(r'([-+ ]) "((?:[^"\\]|\\.)*)" (\d+),(\d+) (-|\d+,\d+) ;')


def parse_state(line):
    """The tree's state in a report line: selection, label being edited, rows shown."""
    state = {"selected": None, "editing": None, "rows": []}
    m = re.search(r'selected "((?:[^"\\]|\\.)*)"', line)
    if m:
        state["selected"] = m.group(1)
    m = re.search(r'\| editing (-|"(?:[^"\\]|\\.)*")', line)
    if m:
        state["editing"] = None if m.group(1) == "-" else m.group(1)[1:-1]
    rows_at = line.find("| rows")
    for m in ROW.finditer(line[rows_at:] if rows_at >= 0 else ""):
        button = None if m.group(5) == "-" else tuple(int(v) for v in m.group(5).split(","))
        state["rows"].append({"mark": m.group(1), "label": m.group(2),
                              "at": (int(m.group(3)), int(m.group(4))), "button": button})
    return state


def row_named(state, label):
    for row in state["rows"]:
        if row["label"] == label:
            return row
    raise Failure(f"no row {label!r} among {[r['label'] for r in state['rows']]}")


class Demo:
    """The demo process and its report lines, read on a thread so that waits can time out."""

    def __init__(self, binary, workdir):
        env = dict(os.environ)
        # The sanitizer build: the display libraries keep some memory to the end on purpose.
        supp = os.path.join(workdir, "lsan.supp")
        with open(supp, "w") as f:
            f.write("leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXi\nleak:libXcursor\n")
        env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + f":suppressions={supp}").lstrip(":")
        self.png = os.path.join(workdir, "window.png")
        self.proc = subprocess.Popen([binary, "--window", "--png", self.png], stdout=subprocess.PIPE,
                                     stderr=None, text=True, encoding="utf-8", errors="replace",
                                     cwd=workdir, env=env)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, what, predicate, timeout=WAIT_S):
        """The first report line from now on that satisfies the predicate."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"timed out waiting for {what}; last lines:\n  " + "\n  ".join(self.seen[-5:]))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure(f"the demo ended (code {self.proc.wait()}) while waiting for {what}; last lines:\n  "
                              + "\n  ".join(self.seen[-5:]))
            self.seen.append(line)
            print(f"demo: {line[:160]}{'...' if len(line) > 160 else ''}", flush=True)
            if predicate(line):
                return line

    def handled(self, what, input_prefix, timeout=WAIT_S):
        """The state reported after the next handled input whose description starts so."""
        line = self.wait_for(what, lambda l: re.match(r"handled \d+ " + re.escape(input_prefix), l) is not None,
                             timeout)
        return parse_state(line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def xdotool(*args, timeout=WAIT_S):
    out = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    if out.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)} failed: {out.stderr.strip()}")
    return out.stdout


def find_window(pid):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                             text=True, timeout=WAIT_S)
        ids = out.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)  # polling for the window to map, bounded by the deadline
    raise Failure("the demo's window never appeared")


def click(window, point):
    # Two commands: chained after a move that goes nowhere, xdotool may lose the click.
    xdotool("mousemove", "--window", window, str(point[0]), str(point[1]))
    xdotool("click", "1")


def first_click(demo, window, point, what):
    """The first click of a case. Right after the window is mapped the X server may drop it (the
    window's input is not selected yet): it is sent again, at most twice more, when no report of it
    comes within a few seconds."""
    for attempt in range(3):
        click(window, point)
        try:
            return demo.handled(what, "button-up left", timeout=5)
        except Failure:
            if attempt == 2 or any(l.startswith("handled ") for l in demo.seen):
                raise


def case_open(demo, window, ready):
    screen = demo.seen[-1].split()[1]
    geometry = re.search(r"Geometry: (\d+x\d+)", xdotool("getwindowgeometry", window))
    if not geometry or geometry.group(1) != screen:
        raise Failure(f"the window is not the size of the virtual screen ({screen}): {geometry}")
    root = row_named(ready, "North Plant")
    if root["mark"] != "+" or root["button"] is None:
        raise Failure(f"the plant should start closed with a button: {root}")
    # The virtual clock follows real time: two clicks on the label 0.8 s apart are two clicks,
    # two quick ones a double click, which opens the item.
    first_click(demo, window, root["at"], "the first click")
    time.sleep(0.8)  # longer than the double-click time, on purpose
    click(window, root["at"])
    state = demo.handled("the second click", "button-up left")
    if row_named(state, "North Plant")["mark"] != "+":
        raise Failure("two clicks 0.8 s apart made a double click: the clock does not follow real time")
    xdotool("click", "--repeat", "2", "--delay", "60", "1")
    demo.handled("the double click", "button-down left")
    state = demo.handled("the double click", "button-down left")
    if row_named(state, "North Plant")["mark"] != "-":
        raise Failure("a double click on the plant did not open it")
    demo.handled("the double click's release", "button-up left")
    # The item's button closes it and opens it again.
    for mark in "+-":
        click(window, root["button"])
        demo.handled("the button press", "button-down left")
        state = demo.handled("the button release", "button-up left")
        if row_named(state, "North Plant")["mark"] != mark:
            raise Failure(f"a click on the plant's button did not {'close' if mark == '+' else 'open'} it")
    root = row_named(state, "North Plant")
    site = row_named(state, "Site 1")
    if site["at"][1] <= root["at"][1]:
        raise Failure("Site 1 is not shown below the plant")
    # The keyboard: an arrow key by its virtual key, a letter through the text it types.
    xdotool("key", "--clearmodifiers", "Down")
    state = demo.handled("Down", "key-down 40")
    if state["selected"] != "Site 1":
        raise Failure(f"Down should select Site 1, selected {state['selected']!r}")
    xdotool("type", "--delay", "30", "S")
    state = demo.handled("the typed S", 'text "S"')
    if state["selected"] != "Site 2":
        raise Failure(f"typing S should select the next item starting with S, selected {state['selected']!r}")
    # F12 saves the screen.
    xdotool("key", "F12")
    demo.wait_for("the screenshot", lambda l: l.startswith("saved "))
    if not os.path.getsize(demo.png):
        raise Failure("the screenshot is empty")


def case_rename(demo, window, ready):
    root = row_named(ready, "North Plant")
    state = first_click(demo, window, root["button"], "the button release")
    click(window, row_named(state, "Site 1")["at"])
    state = demo.handled("the click on Site 1", "button-up left")
    if state["selected"] != "Site 1":
        raise Failure(f"a click on Site 1 should select it, selected {state['selected']!r}")
    xdotool("key", "F2")
    state = demo.handled("F2", "key-down 113")
    if state["editing"] is None:
        raise Failure("F2 did not open the label editor")
    # The editor starts with the whole label selected: typing replaces it. (Lower-case accents:
    # xdotool types an upper-case one it has no key for as its lower case.)
    name = "Usine écluse 2"
    xdotool("type", "--delay", "30", name)
    demo.wait_for("the typed name", lambda l: parse_state(l)["editing"] == name if l.startswith("handled") else False)
    xdotool("key", "Return")
    state = demo.handled("Return", "key-down 13")
    if state["editing"] is not None:
        raise Failure("Return did not close the label editor")
    if state["selected"] != name:
        raise Failure(f"the renamed item shows {state['selected']!r}, not {name!r}")
    row_named(state, name)


def labels_below(state, parent):
    """The labels of the rows right below `parent` and indented under it."""
    rows = state["rows"]
    start = next(i for i, r in enumerate(rows) if r["label"] == parent)
    x = rows[start]["at"][0]
    below = []
    for row in rows[start + 1:]:
        if row["at"][0] <= x:
            break
        below.append(row["label"])
    return below


def case_drag(demo, window, ready):
    # Open the plant, Site 1 and Area 1.1 with their buttons.
    state = first_click(demo, window, row_named(ready, "North Plant")["button"], "the plant's button")
    for name in ("Site 1", "Area 1.1"):
        click(window, row_named(state, name)["button"])
        state = demo.handled(f"the button of {name}", "button-up left")
    before = labels_below(state, "Area 1.1")
    if before[:5] != ["Pump 1", "Valve 2", "Motor 3", "Tank 4", "Pump 5"]:
        raise Failure(f"Area 1.1 should start with its numbered equipment: {before[:5]}")
    # Press on Pump 5, move up in small steps and let go on the lower half of Valve 2.
    start, goal = row_named(state, "Pump 5")["at"], row_named(state, "Valve 2")["at"]
    goal = (goal[0], goal[1] + 4)
    xdotool("mousemove", "--window", window, str(start[0]), str(start[1]))
    xdotool("mousedown", "1")
    steps = 8
    for i in range(1, steps + 1):
        x = start[0] + 12 + (goal[0] - start[0] - 12) * i // steps
        y = start[1] + (goal[1] - start[1]) * i // steps
        xdotool("mousemove", "--window", window, str(x), str(y))
    xdotool("mousemove", "--window", window, str(goal[0]), str(goal[1]))
    xdotool("mouseup", "1")
    state = demo.handled("the release of the drag", "button-up left")
    after = labels_below(state, "Area 1.1")
    expected = [before[0], before[1], "Pump 5"] + [l for l in before[2:] if l != "Pump 5"]
    if after[:6] != expected[:6]:
        raise Failure(f"Pump 5 dropped after Valve 2 should go there: {after[:6]}")


def inner(binary, case):
    with tempfile.TemporaryDirectory(prefix="wexui-window-") as workdir:
        demo = Demo(binary, workdir)
        try:
            ready = parse_state(demo.wait_for("the window", lambda l: l.startswith("ready ")))
            window = find_window(demo.proc.pid)
            {"open": case_open, "rename": case_rename, "drag": case_drag}[case](demo, window, ready)
            # Closing the window (here through the interrupt, which SDL turns into a quit
            # request) closes the frame and ends the host normally.
            demo.proc.send_signal(signal.SIGINT)
            demo.wait_for("the frame to close", lambda l: l.startswith("closed "))
            code = demo.proc.wait(timeout=WAIT_S)
            if code != 0:
                raise Failure(f"the demo ended with {code}")
        except (Failure, subprocess.TimeoutExpired) as e:
            print(f"FAIL: {e}")
            return 1
        finally:
            demo.stop()
    print("ok")
    return 0


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("open", "rename", "drag"):
        print(__doc__)
        return 2
    binary, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "--inner":
        return inner(binary, case)
    for tool, package in (("xvfb-run", "xvfb"), ("xdotool", "xdotool")):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (Debian package {package}; tools/install-deps.sh installs it)")
    usage = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=WAIT_S).stdout
    if "--window" not in usage:
        skip("the demo was built without its window mode (SDL2, Debian's libsdl2-dev, was not found)")
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", sys.executable, os.path.abspath(__file__),
           binary, case, "--inner"]
    return subprocess.run(cmd, timeout=300).returncode


if __name__ == "__main__":
    sys.exit(main())
