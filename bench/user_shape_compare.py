#!/usr/bin/env python3
"""Runs the user-shape figures of wexui-bench and of qt-reference-bench (where it was built) and prints
them side by side with the ratio WEXUI / Qt. Both count the process's processor time, which stays
steady on a machine shared with other work.

    bench/user_shape_compare.py [--bin build/bin] [--sizes 10000,100000,300000]
"""
import argparse
import json
import os
import re
import subprocess
import sys

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def wexui_figures(binary, sizes):
    pattern = "^UserShape/[a-z_]+/(%s)(/|$)" % "|".join(sizes)
    out = subprocess.run([binary, "--benchmark_filter=" + pattern, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    figures, memory = {}, {}
    for b in json.loads(out)["benchmarks"]:
        name = re.sub(r"/(min_time|iterations):[^/]*", "", b["run_name"])
        if "per_change" in b:
            figures[name] = b["per_change"] * 1e6  # processor seconds per change
        else:
            figures[name] = b["cpu_time"] * UNIT_TO_US[b["time_unit"]]
        if "bytes_per_item" in b:
            size = name.split("/")[2]
            memory[size] = (b["bytes_per_item"], b["model_bytes_per_node"])
    return figures, memory


def qt_figures(binary, sizes):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([binary] + sizes, check=True, capture_output=True, text=True, env=env).stdout
    figures, memory = {}, {}
    for line in out.splitlines():
        name, value, unit = line.split("\t")
        if unit == "bytes_per_item":
            memory[name.split("/")[2]] = float(value)
        else:
            figures[name] = float(value)
    return figures, memory


def show(us):
    if us is None:
        return "—"
    return "%.1f ms" % (us / 1e3) if us >= 1e3 else "%.2f µs" % us


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    parser.add_argument("--sizes", default="10000,100000,300000")
    args = parser.parse_args()
    sizes = args.sizes.split(",")
    wexui, wexui_memory = wexui_figures(os.path.join(args.bin, "wexui-bench"), sizes)
    qt_binary = os.path.join(args.bin, "qt-reference-bench")
    qt, qt_memory = qt_figures(qt_binary, sizes) if os.path.exists(qt_binary) else ({}, {})
    if not qt:
        print("qt-reference-bench not built (Qt 6 Widgets not found): WEXUI figures alone", file=sys.stderr)

    print("%-44s %12s %12s %8s" % ("figure (per change where batched)", "WEXUI", "Qt 6", "ratio"))
    for name, value in wexui.items():
        peer = qt.get(name)
        ratio = "%.3g×" % (value / peer) if peer else ""
        print("%-44s %12s %12s %8s" % (name, show(value), show(peer), ratio))
    for size, (tree, model) in wexui_memory.items():
        peer = qt_memory.get(size)
        print("%-44s %12s %12s %8s" % ("UserShape/memory/%s (bytes per item)" % size, "%.0f B" % tree,
                                        "%.0f B" % peer if peer else "—",
                                        "%.3g×" % (tree / peer) if peer else ""))
        print("%-44s %12s" % ("UserShape/model_memory/%s (bytes per node)" % size, "%.0f B" % model))


if __name__ == "__main__":
    main()
