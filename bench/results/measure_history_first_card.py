#!/usr/bin/python3
"""Time from the history button on home to the first card in the accessibility tree, in the real program.

Starts build/bin/oravel under Xvfb with the accessibility tree on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
over a history of 100 000 stored scans (bench_history's file, made by it in BUILD_DIR/bench-data when
missing), presses "View History" on home through the tree and polls the tree, as an AT-SPI client
reading it, until a card (a list item) of the history shows; then until the count "Total Scans"
reads the number of rows. Goes back home and opens the history again RUNS times; prints each run and
the median.

Usage: measure_history_first_card.py BUILD_DIR [RUNS]   (runs itself again inside Xvfb and D-Bus)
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

ROWS = 100000
TIMEOUT_S = 300


def history_file(build_dir):
    path = os.path.join(build_dir, "bench-data", f"history_{ROWS}_rows.db")
    if not os.path.exists(path):
        # The benchmark writes the file on its first use and keeps it.
        subprocess.run([os.path.join(build_dir, "bin", "bench_history"),
                        "--benchmark_filter=BM_HistoryFirstCards100k/accessible:0"], check=True, capture_output=True)
    if not os.path.exists(path):
        raise road.StepFailed(f"no history file at {path}")
    return path


def first_showing(ui, wanted):
    """The first showing node for which wanted(node) holds, or None. Reads each node's children one at a
    time, the last first (the page on top of the others comes last), and stops at the first match, so
    that a poll costs the program little (each read is answered on its interface thread)."""
    app = ui.application()
    if app is None:
        return None
    stack = [(app, None)]
    while stack:
        node, index = stack.pop()
        try:
            if index is None:
                if node is not app and not node.getState().contains(ui.at.STATE_SHOWING):
                    continue
                if wanted(node):
                    return node
                index = node.childCount
            if index > 0:
                stack.append((node, index - 1))
                stack.append((node.getChildAtIndex(index - 1), None))
        except Exception:
            continue
    return None


def is_card(node):
    return node.getRoleName() == "list item" and node.name.startswith("Person ")


def is_history_list(node):
    return node.getRoleName() == "list" and node.name == "Scan History"


def counts_all(node):
    return node.getRoleName() == "label" and node.description == "Total Scans" and node.name == str(ROWS)


def first_card(list_node):
    try:
        return list_node.childCount > 0 and is_card(list_node.getChildAtIndex(0))
    except Exception:
        return False


def timed_opening(ui):
    """Presses the history button and polls the tree without pause: the history's list once it is in
    the tree, then its first child. Seconds until the first card, and until the count of every row."""
    button = ui.wait_for("home", "View History", ("push button",), enabled=True)
    start = time.monotonic()
    if not road.press_action(button):
        raise road.StepFailed("the history button offers no press action")
    card = counts = list_node = None
    polls = 0
    while time.monotonic() - start < TIMEOUT_S and (card is None or counts is None):
        polls += 1
        if card is None:
            if list_node is None:
                list_node = first_showing(ui, is_history_list)
            if list_node is not None and first_card(list_node):
                card = time.monotonic() - start
                ui.poll_s = card / polls
        elif counts is None and first_showing(ui, counts_all) is not None:
            counts = time.monotonic() - start
    if card is None or counts is None:
        raise road.StepFailed(f"no card or no count of {ROWS} within {TIMEOUT_S} s")
    return card, counts


def run_inside(build_dir, runs):
    pyatspi = road.import_pyatspi()
    work = tempfile.mkdtemp(prefix="oravel-history-first-card-")
    home, cameras = road.fresh_home(work, "bench")
    folder = os.path.join(home, ".local", "share", "Oravel")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(history_file(build_dir), os.path.join(folder, "kestrin_scans.db"))
    figures = []
    with open(os.path.join(work, "oravel.log"), "w") as output:
        program = road.start_program(build_dir, home, cameras, output)
        try:
            ui = road.Ui(pyatspi, program.pid)
            road.wait_for_application(ui, "start", program)
            ui.press("disclaimer", "I Understand", timeout=30)
            for run in range(runs):
                card, counts = timed_opening(ui)
                figures.append(card)
                print(f"run {run + 1}: first card in the tree {card * 1000:.0f} ms after the press, "
                      f"the count of {ROWS} after {counts * 1000:.0f} ms (tree read every "
                      f"{ui.poll_s * 1000:.0f} ms)", flush=True)
                ui.press("history", "Back")
        except road.StepFailed as failure:
            print(f"FAILED: {failure}", flush=True)
            return 1
        finally:
            road.stop_program(program)
            shutil.rmtree(work, ignore_errors=True)
    print(f"median: first card {statistics.median(figures) * 1000:.0f} ms after the press", flush=True)
    return 0


def main():
    return road.measuring_main(__file__, __doc__, "ORAVEL_HISTORY_RUNS", run_inside)


if __name__ == "__main__":
    sys.exit(main())
