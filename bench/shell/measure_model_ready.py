#!/usr/bin/python3
"""When the window's model is ready, against the splash that stands while it loads.

Starts build/bin/oravel RUNS times (default 7), each time in a fresh home folder, and reads its
console until "✓ ML Model loaded successfully" (the model loaded at start-up, on a worker, while the
splash stands); the splash's first frame comes from ORAVEL_STARTUP_PROBE. Prints for each start the
time from the program's start to the first splash frame and to the loaded model, and how long before
the splash's end (3 s after its first frame) the model was ready; then the medians. With --warm every
start shares one home folder, and a first, untimed start comes before the timed ones, so that what a
start leaves for the next one (a cache) is there. Without a display it runs itself on a virtual one.

Usage: measure_model_ready.py BUILD_DIR [RUNS] [--warm]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import capture_road as road  # noqa: E402

SPLASH_S = 3.0
TIMEOUT_S = 60
MODEL_LINE = "✓ ML Model loaded successfully"
PROBE_PREFIX = "startup-probe: first splash frame at "


def one_start(program, home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=home, TMPDIR=os.path.join(home, "tmp"), ORAVEL_STARTUP_PROBE="1",
               QT_QPA_PLATFORM="xcb")
    os.makedirs(env["TMPDIR"], exist_ok=True)
    started = time.time()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    frame = ready = None
    try:
        deadline = time.monotonic() + TIMEOUT_S
        for raw in process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if line.startswith(PROBE_PREFIX):
                frame = int(line[len(PROBE_PREFIX):]) / 1e6 - started
            elif line == MODEL_LINE:
                ready = time.time() - started
            elif line.startswith("✗ Failed to initialize ML model"):
                raise RuntimeError(line)
            if (frame is not None and ready is not None) or time.monotonic() > deadline:
                break
    finally:
        road.stop_program(process)
    if frame is None or ready is None:
        raise RuntimeError("no splash frame or no loaded model within the time allowed")
    return frame, ready


def main():
    args = [a for a in sys.argv[1:] if a != "--warm"]
    warm = "--warm" in sys.argv[1:]
    if len(args) not in (1, 2):
        print(__doc__)
        return 2
    build_dir = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) == 2 else 7
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        return subprocess.call(["xvfb-run", "-a", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    program = os.path.join(build_dir, "bin", "oravel")
    work = tempfile.mkdtemp(prefix="oravel-model-ready-")
    frames, readies, margins = [], [], []
    try:
        if warm:
            one_start(program, os.path.join(work, "home"))
        for run in range(runs):
            home = os.path.join(work, "home" if warm else f"home-{run}")
            frame, ready = one_start(program, home)
            margin = frame + SPLASH_S - ready
            frames.append(frame)
            readies.append(ready)
            margins.append(margin)
            print(f"start {run + 1}: first splash frame {frame * 1000:.0f} ms, model ready {ready * 1000:.0f} ms, "
                  f"{margin * 1000:.0f} ms before the splash ends", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"median: first splash frame {statistics.median(frames) * 1000:.0f} ms, model ready "
          f"{statistics.median(readies) * 1000:.0f} ms, {statistics.median(margins) * 1000:.0f} ms before the "
          f"splash ends (least {min(margins) * 1000:.0f} ms)")
    return 0 if min(margins) > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
