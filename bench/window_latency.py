#!/usr/bin/env python3
"""Time from a real X input event to the repainted tree in `wexui-demo --window`, under Xvfb.

usage: window_latency.py DEMO [CLICKS]

Clicks the plant's button CLICKS times (default 60; each click opens or closes it, which repaints
the tree below it) and prints, for the button press: the demo's own figure (from taking the X event
to the new frame on the X server) and the figure seen from outside (from starting `xdotool click` to
reading the demo's report line, which includes starting xdotool and the pipe; xdotool's own start,
measured alone, is printed beside it). Target: under 16 ms.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "apps"))
import window_test  # noqa: E402  (the demo driver the window test uses)


def summary(values):
    values = sorted(values)
    return (f"median {statistics.median(values):.2f} ms, p95 {values[len(values) * 95 // 100]:.2f} ms, "
            f"max {values[-1]:.2f} ms")


def inner(binary, clicks):
    with tempfile.TemporaryDirectory(prefix="wexui-latency-") as workdir:
        demo = window_test.Demo(binary, workdir)
        try:
            ready = window_test.parse_state(demo.wait_for("the window", lambda l: l.startswith("ready ")))
            window = window_test.find_window(demo.proc.pid)
            button = window_test.row_named(ready, "North Plant")["button"]
            window_test.xdotool("mousemove", "--window", window, str(button[0]), str(button[1]))
            inside, outside, tool = [], [], []
            for _ in range(clicks):
                start = time.perf_counter()
                subprocess.run(["xdotool", "getmouselocation"], capture_output=True, check=True)
                tool.append((time.perf_counter() - start) * 1000)
                start = time.perf_counter()
                subprocess.run(["xdotool", "mousedown", "1"], check=True)
                line = demo.wait_for("the press", lambda l: l.startswith("handled") and " button-down " in l)
                outside.append((time.perf_counter() - start) * 1000)
                inside.append(float(re.search(r" ([\d.]+) ms \|", line).group(1)))
                subprocess.run(["xdotool", "mouseup", "1"], check=True)
                demo.wait_for("the release", lambda l: l.startswith("handled") and " button-up " in l)
            print(f"X input to repainted tree, in the demo:  {summary(inside)}")
            print(f"the same seen from outside:              {summary(outside)}")
            print(f"  of which starting xdotool alone:       {summary(tool)}")
        finally:
            demo.stop()
    return 0


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    clicks = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] != "--inner" else 60
    if "--inner" in sys.argv:
        return inner(binary, clicks)
    return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", sys.executable,
                           os.path.abspath(__file__), binary, str(clicks), "--inner"]).returncode


if __name__ == "__main__":
    sys.exit(main())
