#!/usr/bin/python3
"""Time from the analyse button to the results in the real program, as a screen-reader user meets it.

Starts build/bin/oravel under Xvfb with the accessibility tree on (an AT-SPI client reading it) and
a fake USB camera showing synthetic 1280 x 960 eyes, takes both eyes on the USB road, presses
"Analyze Both Eyes" through the tree and waits until "Save PDF" is in it. Prints each run's time
after the press and beyond the 0.8 s of pauses the run makes on purpose, and the median. The first
figure is the first analysis of the process (the model preloaded while the splash stood); the later
ones go round the road again in the same process.

Usage: measure_first_results.py BUILD_DIR [RUNS]   (runs itself again inside Xvfb and D-Bus)
"""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import capture_road as road  # noqa: E402

PAUSES_S = 0.8


def shown_node(ui, name, root=None):
    """The showing node of that name under `root` (the application when None), or None. Stops at the
    first match and walks the last children first (the results' buttons come after the cards), so
    that a poll costs the client little: the figure is to show when the program has the results in
    its tree, not how long a walk of it takes."""
    app = ui.application() if root is None else root
    stack = [app] if app is not None else []
    while stack:
        node = stack.pop()
        try:
            if node is not app and not node.getState().contains(ui.at.STATE_SHOWING):
                continue
            if node.name == name:
                return node
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return None


def timed_analysis(ui, program):
    """Presses analyse and polls the tree without pause; seconds until the results' first button.

    With ORAVEL_FIRST_RESULTS_TRACE=FILE the program's system calls (its console lines, files and
    syncs) are written to FILE.strace with their times, the press and the end in FILE, to see where
    the time goes; ORAVEL_FIRST_RESULTS_PROFILE=FILE records a profile (perf) to FILE.perf instead."""
    node = ui.wait_for("hub", "Analyze Both Eyes", ("push button",), enabled=True)
    trace = os.environ.get("ORAVEL_FIRST_RESULTS_TRACE")
    tracer = None
    profile = os.environ.get("ORAVEL_FIRST_RESULTS_PROFILE")
    if trace:
        tracer = subprocess.Popen(["strace", "-f", "-ttt", "-s", "80", "-o", trace + ".strace", "-p", str(program.pid),
                                   "-e", os.environ.get("ORAVEL_FIRST_RESULTS_SYSCALLS", "trace=write,openat,rename,fsync,fdatasync,unlink")],
                                  stderr=subprocess.DEVNULL)
    elif profile:
        trace = profile
        tracer = subprocess.Popen(["perf", "record", "-g", "-o", profile + ".perf", "-p", str(program.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        with open(trace, "w") as f:
            f.write(f"press at {time.time():.6f}\n")
    start = time.monotonic()
    if not road.press_action(node):
        raise road.StepFailed("the analyse button offers no press action")
    # The results cannot come before the pauses are over. Meanwhile the analysis screen's node is
    # looked up once (its title's grandparent), so that each poll then reads only the screen's own
    # few nodes rather than the whole window's, and a poll comes every few milliseconds.
    time.sleep(PAUSES_S / 4)
    screen = None
    title = shown_node(ui, "Pupil Analysis")
    try:
        screen = title.parent.parent if title is not None else None
    except Exception:
        screen = None
    time.sleep(max(0.0, PAUSES_S - (time.monotonic() - start)))
    polls = 0
    first_poll = time.monotonic()
    while time.monotonic() - start < road.ANALYSIS_TIMEOUT_S:
        polls += 1
        if shown_node(ui, "Save PDF", screen) is not None:
            elapsed = time.monotonic() - start
            if tracer:
                with open(trace, "a") as f:
                    f.write(f"found at {time.time():.6f}\n")
                tracer.send_signal(signal.SIGINT)
                tracer.wait()
            return elapsed, (time.monotonic() - first_poll) / polls
        if polls % 20 == 0 and (ui.find("Invalid Eye Image") is not None or
                                road.names_starting(ui, "Analysis failed: ")):
            raise road.StepFailed("the analysis did not end in the results view")
    raise road.StepFailed("no results within the time allowed")


def back_home(ui):
    # "Retake Photos" ends the examination and goes home, where the road starts again.
    ui.press("results", "Retake Photos")
    ui.wait_for("home", "Start New Analysis", ("push button",))


def run_inside(build_dir, runs):
    pyatspi = road.import_pyatspi()
    work = tempfile.mkdtemp(prefix="oravel-first-results-")
    home, cameras = road.fresh_home(work, "bench")
    synth = os.path.join(build_dir, "bin", "oravel-synth")
    for side in ("OD", "OS"):
        params = os.path.join(work, f"params_{side}.json")
        with open(params, "w") as f:
            f.write(f'{{"width": 1280, "height": 960, "eyeSide": "{side}"}}')
        subprocess.run([synth, "--out", cameras, "--params", params, "--name", f"eye_{side}", "--format", "jpg"],
                       check=True, capture_output=True, timeout=60)
    figures = []
    with open(os.path.join(work, "oravel.log"), "w") as output:
        program = road.start_program(build_dir, home, cameras, output)
        try:
            ui = road.Ui(pyatspi, program.pid)
            road.wait_for_application(ui, "start", program)
            for run in range(runs):
                if run == 0:
                    road.road_usb(ui, home)
                else:
                    ui.press("home", "Start New Analysis")
                    road.fill_person_form(ui, "person form")
                    ui.press("image source", "Iriscope / External")
                    ui.wait_for("right eye", "USB Iriscope Mode", ("label",))
                    ui.press("right eye", "Capture image, Right Eye (OD)")
                    ui.press("right-eye review", "Continue to Left Eye")
                    ui.wait_for("left eye", "Left Eye (OS)", ("label",))
                    ui.press("left eye", "Capture image, Left Eye (OS)")
                elapsed, poll = timed_analysis(ui, program)
                figures.append(elapsed)
                print(f"run {run + 1}: {elapsed * 1000:.0f} ms after the press, "
                      f"{(elapsed - PAUSES_S) * 1000:.0f} ms beyond the pauses (tree read every {poll * 1000:.0f} ms)",
                      flush=True)
                if run + 1 < runs:
                    back_home(ui)
        except road.StepFailed as failure:
            print(f"FAILED: {failure}", flush=True)
            return 1
        finally:
            road.stop_program(program)
    later = figures[1:]
    if later:
        print(f"median of the later runs: {statistics.median(later) * 1000:.0f} ms after the press, "
              f"{(statistics.median(later) - PAUSES_S) * 1000:.0f} ms beyond the pauses")
    return 0


def main():
    return road.measuring_main(__file__, __doc__, "ORAVEL_FIRST_RESULTS_RUNS", run_inside)


if __name__ == "__main__":
    sys.exit(main())
