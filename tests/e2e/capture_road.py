#!/usr/bin/python3
"""The examination driven from outside, as a person with a screen reader would.

Starts build/bin/oravel under Xvfb in a fresh temporary home, with a fake USB camera that shows
synthetic eyes from oravel-synth, and drives it through the accessibility tree (AT-SPI):

  road 1: disclaimer (focused on its button; Tab and Shift+Tab stay on its controls; Space
          presses it) -> new analysis -> person form -> image source -> USB card -> capture right
          -> review -> continue -> capture left -> hub (both pictures in the run's own folder under
          the temporary folder) -> analyse -> the cards' P/I ratios against oravel-inspect -> Save
          PDF, JSON, TXT (pdfinfo, pdftotext, the JSON's fields, the text's person line) -> home;
          exactly one new database row, matching the JSON report, whose pictures are copies kept
          under the home folder
  road 2: a new start -> person form -> image source -> gallery -> both eyes, typing the two paths
          into the file dialog -> hub (both copies in Documents/GalleryImages) -> analysis and
          reports as in road 1
  road 3: the history of both: cards and counts, a search and its clearing, details (the card's
          own action) and stored results (ratios of the JSON report), a deletion through the card's
          delete button (dialog, notice, database), and a row whose pictures were removed (notice)
  road 4: a plain grey camera picture: the rejected view, no row
  road 5: a USB examination in a fresh home deleted in the history: its kept pictures go with it
  road 6: the database file replaced by a file that is no database (fails for root too): the
          error view with "Analysis failed: ", no row, the program still running
  road 7: a first start on a Japanese desktop, pressed through by Japanese names alone (the
          catalogue of oravel-inspect messages --locale ja): the title bar's buttons, the help
          dialog as a dialog with page tabs, the form's error read on its field, the USB capture,
          the analysis and a saved PDF whose notice is an alert
  road 8: the endings of a run at the capture hub: SIGTERM closes the program as a close does
          (exit code 0, the examination's folder, 0700 with 0600 pictures, gone); after kill -9 the
          next start removes the killed run's folder; a start over an older backup of the history
          removes only an unfinished store's pending folder and keeps the copies of newer scans

Every control is found and pressed through the tree, with no coordinates (only the notices are
swiped away with the pointer, as a person would); keys go to whatever has the focus. Every wait is
bounded; a failure names the step that failed and exits non-zero.

Usage: capture_road.py BUILD_DIR [PART]   (runs itself again inside Xvfb and a D-Bus session when
needed). PART runs only some of the roads, each part in a display and session of its own, so that
the parts can run side by side: "examinations" (roads 1 to 3), "unusual" (roads 4 to 6 and 8) or
"japanese" (road 7). Without it, every road runs.
"""

import glob
import json
import os
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

STEP_TIMEOUT_S = 20
# The roles a shown text has: a label, or a paragraph of a dialog's text.
TEXT_ROLES = ("label", "paragraph")
TOTAL_TIMEOUT_S = 480
ANALYSIS_TIMEOUT_S = 60
# The parts of the road: the step of each one's first start, and what it checks.
PARTS = {
    "examinations": ("start (first road)", "capture, analysis, reports and history"),
    "unusual": ("start (a picture that is no eye)", "rejected picture, kept pictures, endings of a run and unusable database"),
    "japanese": ("start (a Japanese desktop)", "the road in Japanese"),
}


class StepFailed(Exception):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


# --------------------------------------------------------------------------------------------
# The surroundings: Xvfb, D-Bus session and the accessibility bus


# The inner run's exit code when the program could not reach the X server at its first start.
DISPLAY_UNREACHABLE = 75


def relaunch_in_session(build_dir):
    """Runs this script again with its own X server and D-Bus session; returns its exit code."""
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            log(f"FAILED at setup: {tool} is missing (run scripts/setup)")
            return 1
    code = run_in_new_session(build_dir)
    if code == DISPLAY_UNREACHABLE:
        # Seen once in many runs on a busy machine: the program could not reach the fresh X server
        # at its first start. That says nothing of the program, so the run is made once more.
        log("the X server could not be reached at the first start; trying once more with a new one")
        code = run_in_new_session(build_dir)
    return 1 if code == DISPLAY_UNREACHABLE else code


def measuring_main(script, doc, runs_variable, run_inside):
    """The command line of a measuring script that drives the program on this road: BUILD_DIR [RUNS].
    Outside a session it starts `script` again in one of its own; inside it calls run_inside."""
    global __file__
    if len(sys.argv) not in (2, 3):
        print(doc)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    if len(sys.argv) == 3:
        os.environ[runs_variable] = sys.argv[2]
    runs = int(os.environ.get(runs_variable, "3"))
    if os.environ.get("ORAVEL_E2E_INSIDE") != "1":
        # The session runner starts the script it finds in __file__ again inside.
        __file__ = os.path.abspath(script)
        return relaunch_in_session(build_dir)
    return run_inside(build_dir, runs)


def run_in_new_session(build_dir):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1000x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_fd)
    try:
        with os.fdopen(read_fd) as pipe:
            display = pipe.readline().strip()
        if not display:
            log("FAILED at setup: Xvfb did not start")
            return 1
        env = dict(os.environ, DISPLAY=f":{display}", ORAVEL_E2E_INSIDE="1")
        env.pop("WAYLAND_DISPLAY", None)
        runtime = tempfile.mkdtemp(prefix="oravel-e2e-runtime-")
        os.chmod(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        try:
            return subprocess.call(
                ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), build_dir],
                env=env,
                timeout=TOTAL_TIMEOUT_S,
            )
        except subprocess.TimeoutExpired:
            log(f"FAILED: the whole run took longer than {TOTAL_TIMEOUT_S} s")
            return 1
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(5)
        except subprocess.TimeoutExpired:
            xvfb.kill()


# --------------------------------------------------------------------------------------------
# The accessibility tree


def import_pyatspi():
    try:
        import pyatspi  # noqa: F401 (Debian's python3-pyatspi)
    except ImportError:
        log("FAILED at setup: python3-pyatspi is missing (run scripts/setup)")
        sys.exit(1)
    return sys.modules["pyatspi"]


class Ui:
    def __init__(self, pyatspi, pid):
        self.at = pyatspi
        self.pid = pid
        self.app = None

    def application(self):
        if self.app is not None:
            return self.app
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    self.app = app
                    return app
            except Exception:
                continue
        return None

    def nodes(self):
        app = self.application()
        if app is None:
            return []
        found = []
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                states = node.getState()
                if node is not app and not states.contains(self.at.STATE_SHOWING):
                    continue
                found.append(node)
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount - 1, -1, -1))
            except Exception:
                continue
        return found

    def find(self, name, roles=None, enabled=False):
        for node in self.nodes():
            try:
                if node.name != name:
                    continue
                if roles and node.getRoleName() not in roles:
                    continue
                if enabled and not node.getState().contains(self.at.STATE_ENABLED):
                    continue
                return node
            except Exception:
                continue
        return None

    def wait_for(self, step, name, roles=None, enabled=False, timeout=STEP_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            node = self.find(name, roles, enabled)
            if node is not None:
                return node
            time.sleep(0.2)
        shown = sorted({n.name for n in self.nodes() if n.name})[:60]
        raise StepFailed(f"{step}: no {'/'.join(roles or ['element'])} named {name!r} "
                         f"within {timeout} s; showing: {shown}")

    def on_found(self, step, name, roles, enabled, timeout, use):
        """use(node) on the element once it is there. An element the program replaces between the
        lookup and the call (the tree answers "No such object path" for it) is looked up again."""
        deadline = time.monotonic() + timeout
        while True:
            node = self.wait_for(step, name, roles, enabled=enabled, timeout=max(deadline - time.monotonic(), 1))
            try:
                return use(node)
            except StepFailed:
                raise
            except Exception as e:
                if time.monotonic() >= deadline:
                    raise
                log(f"{step}: {name!r} went away before it could be used ({e}); looking again")
                time.sleep(0.2)

    def press(self, step, name, roles=("push button", "radio button", "check box"), timeout=STEP_TIMEOUT_S):
        def use(node):
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "press", "click", "SetFocus"):
                    action.doAction(i)
                    return
            raise StepFailed(f"{step}: {name!r} offers no press action")

        self.on_found(step, name, roles, True, timeout, use)
        log(f"{step}: pressed {name!r}")

    def wait_gone(self, step, name, roles=None, timeout=STEP_TIMEOUT_S):
        """Until no showing element of that name is left: a dialog's button, once the dialog has
        closed, so that the next press cannot reach the screen behind it while it is still open."""
        deadline = time.monotonic() + timeout
        while self.find(name, roles) is not None:
            if time.monotonic() >= deadline:
                raise StepFailed(f"{step}: {name!r} still shows after {timeout} s")
            time.sleep(0.2)

    def type_into(self, step, name, text):
        self.on_found(step, name, ("text", "entry", "password text"), False, STEP_TIMEOUT_S,
                      lambda node: node.queryEditableText().setTextContents(text))
        log(f"{step}: typed {text!r} into {name!r}")

    def text_field_in_dialog(self, step, timeout=STEP_TIMEOUT_S):
        """The file-name field of the file dialog: the editable text of the dialog's window."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for node in self.nodes():
                try:
                    if node.getRoleName() == "dialog":
                        for inner in walk(node):
                            if inner.getRoleName() in ("text", "entry") and \
                                    inner.getState().contains(self.at.STATE_EDITABLE) and \
                                    inner.getState().contains(self.at.STATE_SHOWING):
                                return node, inner
                except Exception:
                    continue
            time.sleep(0.2)
        raise StepFailed(f"{step}: the file dialog did not open within {timeout} s")


def press_action(node):
    """Runs the press action that the tree offers on node; False when it offers none."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return True
    return False


def walk(node):
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        try:
            stack.extend(current.getChildAtIndex(i) for i in range(current.childCount))
        except Exception:
            pass


# --------------------------------------------------------------------------------------------
# The roads


def start_program(build_dir, home, cameras_dir, output, lang="en_US.UTF-8"):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_CONFIG", "XDG_DATA", "XDG_CACHE"))}
    env.update(
        HOME=home,
        TMPDIR=os.path.join(home, "tmp"),
        XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
        ORAVEL_FAKE_CAMERAS=f"USB Iriscope={cameras_dir}",
        QT_QPA_PLATFORM="xcb",
        QT_ACCESSIBILITY="1",
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        LANG=lang,
        LC_ALL=lang,
    )
    env.pop("QT_QPA_PLATFORMTHEME", None)
    return subprocess.Popen([os.path.join(build_dir, "bin", "oravel")], env=env, stdout=output, stderr=output)


def wait_for_application(ui, step, program):
    deadline = time.monotonic() + STEP_TIMEOUT_S
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise StepFailed(f"{step}: the program ended with code {program.returncode}")
        if ui.application() is not None:
            return
        time.sleep(0.3)
    raise StepFailed(f"{step}: the program did not appear on the accessibility bus within {STEP_TIMEOUT_S} s")


def fill_person_form(ui, step, name="Ada Lovelace", age="36"):
    ui.wait_for(step, "Person Information", TEXT_ROLES)
    ui.type_into(step, "Full Name", name)
    ui.type_into(step, "Age (years)", age)
    ui.press(step, "Continue to Capture")


TAB_KEYSYM = 0xFF09
SPACE_KEYSYM = 0x20
SHIFT_KEYCODE = 50  # the left Shift of X's standard keyboard map


def focused_node(ui):
    for node in ui.nodes():
        try:
            if node.getState().contains(ui.at.STATE_FOCUSED):
                return node
        except Exception:
            continue
    return None


def press_tab(ui, backwards=False):
    if backwards:
        ui.at.Registry.generateKeyboardEvent(SHIFT_KEYCODE, None, ui.at.KEY_PRESS)
    ui.at.Registry.generateKeyboardEvent(TAB_KEYSYM, None, ui.at.KEY_SYM)
    if backwards:
        ui.at.Registry.generateKeyboardEvent(SHIFT_KEYCODE, None, ui.at.KEY_RELEASE)


def check_disclaimer_keeps_focus(ui):
    """Tab and Shift+Tab on the first start's disclaimer go round its own controls, never to the
    home screen or the title bar behind it; Space then presses its button, which closes it."""
    step = "disclaimer keeps the focus"
    accept = ui.wait_for(step, "I Understand", ("push button",), enabled=True, timeout=30)
    # The dialog: the nearest ancestor of its button that also holds its title.
    dialog = accept.parent
    while dialog is not None and not any(n.name == "Research/Educational Tool" and n.getRoleName() in TEXT_ROLES
                                         for n in walk(dialog)):
        dialog = dialog.parent
    if dialog is None:
        raise StepFailed(f"{step}: the button 'I Understand' has no dialog around it")
    inside = list(walk(dialog))
    deadline = time.monotonic() + STEP_TIMEOUT_S
    while focused_node(ui) is None and time.monotonic() < deadline:
        time.sleep(0.2)
    first = focused_node(ui)
    if first is None or first.name != "I Understand":
        raise StepFailed(f"{step}: the dialog opened with the focus on "
                         f"{first.getRoleName() + ' ' + repr(first.name) if first else 'nothing'}")
    # Its button is its one control, so a Tab that keeps the focus there changes nothing to wait for.
    # The focus is read after each key all the same; and keys are handled in the order they come:
    # once the Space after them has closed the dialog, every Tab before it has been handled and left
    # the focus on the button.
    seen = []
    for press in range(16):
        press_tab(ui, backwards=press >= 12)
        node = focused_node(ui)
        if node is None:
            continue
        name = f"{node.getRoleName()} {node.name!r}"
        seen.append(name)
        if node not in inside:
            raise StepFailed(f"{step}: Tab number {press + 1} reached {name} behind the dialog; before: {seen}")
    ui.at.Registry.generateKeyboardEvent(SPACE_KEYSYM, None, ui.at.KEY_SYM)
    deadline = time.monotonic() + STEP_TIMEOUT_S
    while ui.find("I Understand", ("push button",)) is not None:
        node = focused_node(ui)
        if node is not None and node not in inside:
            raise StepFailed(f"{step}: the focus went to {node.getRoleName()} {node.name!r} behind the dialog "
                             f"before Space; before: {seen}")
        if time.monotonic() >= deadline:
            raise StepFailed(f"{step}: Space after 12 presses of Tab and 4 of Shift+Tab did not press "
                             f"'I Understand'; the focus was on {seen}")
        time.sleep(0.2)
    log(f"{step}: 12 presses of Tab and 4 of Shift+Tab stayed in the dialog ({sorted(set(seen))}), "
        "and Space pressed 'I Understand'")


ESCAPE_KEYSYM = 0xFF1B


def check_esc_keeps_review(ui, step):
    """Esc, the program's back key, leaves the right-eye review in place: there is no way back from
    it, and the program runs on with the person and the picture."""
    ui.wait_for(step, "Continue to Left Eye", ("push button",))
    before = focused_node(ui)
    ui.at.Registry.generateKeyboardEvent(ESCAPE_KEYSYM, None, ui.at.KEY_SYM)
    # A Tab after it moves the focus only once the Esc before it has been handled.
    ui.at.Registry.generateKeyboardEvent(TAB_KEYSYM, None, ui.at.KEY_SYM)
    deadline = time.monotonic() + STEP_TIMEOUT_S
    after = focused_node(ui)
    while (after is None or after == before) and time.monotonic() < deadline:
        time.sleep(0.2)
        after = focused_node(ui)
    try:
        with open(f"/proc/{ui.pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        state = "gone"
    if state in ("Z", "X", "gone"):
        raise StepFailed(f"{step}: Esc on the review ended the program")
    if after is None or after == before:
        was = before.name if before else None
        raise StepFailed(f"{step}: after Esc and Tab the focus did not move on from {was!r}")
    ui.wait_for(step, "Right Eye Photo", TEXT_ROLES)
    log(f"{step}: Esc left the review in place (the focus went on to {after.getRoleName()} {after.name!r})")


def expect_files(step, pattern, count=1):
    files = glob.glob(pattern)
    if len(files) != count:
        raise StepFailed(f"{step}: expected {count} file(s) matching {pattern}, found {files}")
    return files


def examination_pictures(home, pattern):
    """The pictures matching `pattern` in the examination's folder of a run in the home's temporary folder."""
    return os.path.join(home, "tmp", "oravel-examination-*", pattern)


def road_usb(ui, home, name="Ada Lovelace", age="36", first_start=True):
    if first_start:
        step = "disclaimer"
        ui.press(step, "I Understand", timeout=30)
        ui.wait_gone(step, "I Understand")
    step = "home"
    ui.press(step, "Start New Analysis", timeout=30)
    step = "person form"
    fill_person_form(ui, step, name, age)
    step = "image source"
    ui.wait_for(step, "Select Camera Mode", TEXT_ROLES)
    ui.press(step, "Iriscope / External")
    step = "USB capture of the right eye"
    ui.wait_for(step, "Right Eye (OD)", TEXT_ROLES)
    ui.wait_for(step, "USB Iriscope Mode", TEXT_ROLES)
    ui.press(step, "Capture image, Right Eye (OD)")
    step = "right-eye review"
    ui.wait_for(step, "Right Eye Photo", TEXT_ROLES)
    ui.wait_for(step, "Step 1 of 2", TEXT_ROLES)
    expect_files(step, examination_pictures(home, "usb_right_*.jpg"))
    check_esc_keeps_review(ui, step)
    ui.press(step, "Continue to Left Eye")
    step = "USB capture of the left eye"
    ui.wait_for(step, "Left Eye (OS)", TEXT_ROLES)
    ui.press(step, "Capture image, Left Eye (OS)")
    step = "capture hub"
    ui.wait_for(step, "Left Eye Photo", TEXT_ROLES)
    ui.wait_for(step, "Analyze Both Eyes", ("push button",))
    ui.wait_for(step, name, TEXT_ROLES)
    expect_files(step, examination_pictures(home, "usb_left_*.jpg"))
    log(f"USB road for {name} reached the hub with both pictures")


def pick_in_file_dialog(ui, step, path):
    dialog, field = ui.text_field_in_dialog(step)
    field.queryEditableText().setTextContents(path)
    log(f"{step}: typed {path!r} into the file dialog")
    for inner in walk(dialog):
        try:
            if inner.getRoleName() == "push button" and inner.name in ("Open", "&Open"):
                action = inner.queryAction()
                action.doAction(0)
                wait_closed(ui, step, dialog)
                return
        except Exception:
            continue
    raise StepFailed(f"{step}: the file dialog has no Open button")


def wait_closed(ui, step, node, timeout=STEP_TIMEOUT_S):
    """Until `node` (a dialog) no longer shows: gone from the tree, or hidden."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            if not node.getState().contains(ui.at.STATE_SHOWING):
                return
        except Exception:
            return
        if time.monotonic() >= deadline:
            raise StepFailed(f"{step}: the {node.getRoleName()} {node.name!r} still shows after {timeout} s")
        time.sleep(0.2)


def road_gallery(ui, home, right, left, name="Ada Lovelace", age="36"):
    step = "home (second start)"
    ui.press(step, "Start New Analysis", timeout=30)
    step = "person form (second road)"
    fill_person_form(ui, step, name, age)
    step = "image source (second road)"
    ui.press(step, "Load from Gallery")
    step = "gallery sheet"
    ui.press(step, "Both Eyes")
    step = "file dialog for the right eye"
    pick_in_file_dialog(ui, step, right)
    step = "file dialog for the left eye"
    pick_in_file_dialog(ui, step, left)
    step = "capture hub after the gallery import"
    ui.wait_for(step, "Left Eye Photo", TEXT_ROLES)
    ui.wait_for(step, "Load from Gallery", TEXT_ROLES)
    gallery = os.path.join(home, "Documents", "GalleryImages")
    right_copy = expect_files(step, os.path.join(gallery, "gallery_right_*.jpg"))[0]
    left_copy = expect_files(step, os.path.join(gallery, "gallery_left_*.jpg"))[0]
    if right_copy.split("_")[-1] != left_copy.split("_")[-1]:
        raise StepFailed(f"{step}: the two copies carry different time stamps: {right_copy}, {left_copy}")
    with open(right, "rb") as a, open(right_copy, "rb") as b:
        if a.read() != b.read():
            raise StepFailed(f"{step}: the right copy differs from the picked file")
    log("road 2 (image files) reached the hub with both copies")


# --------------------------------------------------------------------------------------------
# Analysis, reports, database and history


def inspect_ratio(build_dir, step, eye, path):
    """The pupil/iris ratio the engine measures for one picture, as oravel-inspect prints it."""
    result = subprocess.run([os.path.join(build_dir, "bin", "oravel-inspect"), "analyze", "--eye", eye, path],
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise StepFailed(f"{step}: oravel-inspect analyze --eye {eye} {path} failed: {result.stderr.strip()}")
    return json.loads(result.stdout)["pupilIrisRatio"]


def card_percent(value):
    # The cards round to one decimal and add a percent sign.
    return f"{value:.1f}%"


def database_file(home):
    found = glob.glob(os.path.join(home, ".local", "share", "**", "kestrin_scans.db"), recursive=True)
    return found[0] if found else None


def database_rows(step, home):
    path = database_file(home)
    if path is None or not os.path.isfile(path):
        return []
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        connection.row_factory = sqlite3.Row
        return [dict(row) for row in connection.execute("SELECT * FROM scans ORDER BY id")]
    except sqlite3.Error as e:
        raise StepFailed(f"{step}: the database could not be read: {e}")
    finally:
        connection.close()


def wait_for_file(step, pattern, timeout=STEP_TIMEOUT_S):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        files = glob.glob(pattern)
        if files:
            return files[0]
        time.sleep(0.2)
    raise StepFailed(f"{step}: no file matching {pattern} within {timeout} s")


def is_announcer(ui, node):
    """The window's announcer: the point-sized notification that says what a notice says."""
    if node.getRoleName() != "notification":
        return False
    box = node.queryComponent().getExtents(ui.at.DESKTOP_COORDS)
    return box.width <= 1 and box.height <= 1


def names_starting(ui, prefix, roles=None):
    found = []
    for node in ui.nodes():
        try:
            if (node.name and node.name.startswith(prefix) and (not roles or node.getRoleName() in roles)
                    and not is_announcer(ui, node)):
                found.append(node.name)
        except Exception:
            continue
    return found


def swipe_notice(ui, step, prefix):
    """Checks that a notice starting with prefix shows, then swipes it away as a person would.

    The saved-report notices stay until swiped, and later notices wait behind them."""
    deadline = time.monotonic() + STEP_TIMEOUT_S
    problem = ""
    while time.monotonic() < deadline:
        for node in ui.nodes():
            try:
                shown = node.name
                if shown and shown.startswith(prefix) and not is_announcer(ui, node):
                    box = node.queryComponent().getExtents(ui.at.DESKTOP_COORDS)
                    x, y = box.x + box.width // 2, box.y + box.height // 2
                    ui.at.Registry.generateMouseEvent(x, y, "b1p")
                    for dx in (100, 200, 300, 450):
                        time.sleep(0.05)
                        ui.at.Registry.generateMouseEvent(x + dx, y, "abs")
                    ui.at.Registry.generateMouseEvent(x + 450, y, "b1r")
                    gone = time.monotonic() + 5
                    while time.monotonic() < gone:
                        if not names_starting(ui, prefix):
                            log(f"{step}: swiped the notice {shown.splitlines()[0]!r} away")
                            return
                        time.sleep(0.2)
                    raise StepFailed(f"{step}: the notice {prefix!r} did not go when swiped")
            except StepFailed:
                raise
            except Exception as e:
                problem = f"{type(e).__name__}: {e}"
                continue
        time.sleep(0.2)
    raise StepFailed(f"{step}: no notice starting with {prefix!r} within {STEP_TIMEOUT_S} s {problem}")


def analyse(ui, step):
    ui.press(step, "Analyze Both Eyes")
    deadline = time.monotonic() + ANALYSIS_TIMEOUT_S
    while time.monotonic() < deadline:
        for end in ("Save PDF", "Invalid Eye Image"):
            if ui.find(end) is not None:
                return end
        if names_starting(ui, "Analysis failed: "):
            return "Analysis failed"
        time.sleep(0.3)
    raise StepFailed(f"{step}: no results, rejection or error view within {ANALYSIS_TIMEOUT_S} s")


def document_text(ui, step, name):
    """The text of the document `name` (the results, read a card a line), as a screen reader reads it."""
    node = ui.wait_for(step, name, ("document frame",))
    text = node.queryText()
    return text.getText(0, text.characterCount)


def card_ratios(ui, step, document):
    """The eye cards' P/I ratios as their lines read them ("P/I Ratio 27.4%, normal"), in order."""
    return re.findall(r"P/I Ratio (\d+\.\d%),", document_text(ui, step, document))


def check_cards(ui, step, build_dir, right_path, left_path):
    expected = [card_percent(inspect_ratio(build_dir, step, "OD", right_path)),
                card_percent(inspect_ratio(build_dir, step, "OS", left_path))]
    shown = card_ratios(ui, step, "Analysis results")
    if shown[:2] != expected:
        raise StepFailed(f"{step}: the eye cards read {shown}, oravel-inspect gives OD, OS = {expected}")
    log(f"{step}: P/I ratios OD, OS = {expected} as oravel-inspect measures them")
    return expected


def road_analysis_and_reports(ui, build_dir, home, name, age, right_path, left_path):
    """From the hub: analyse, check the cards, save all three reports and check them and the new row."""
    before = database_rows("database before the analysis", home)
    step = "analysis"
    end = analyse(ui, step)
    if end != "Save PDF":
        raise StepFailed(f"{step}: expected the results view, got {end!r}")
    ratios = check_cards(ui, "result cards", build_dir, right_path, left_path)
    reports = os.path.join(home, "Documents", "OravelReports")
    stem = "".join(c if c.isascii() and c.isalnum() else "_" for c in name)

    step = "Save PDF"
    ui.press(step, "Save PDF")
    ui.wait_for(step, "OPEN", ("push button",))
    pdf = wait_for_file(step, os.path.join(reports, f"{stem}_*.pdf"))
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=30).stdout
    pages = [line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")]
    if not pages or int(pages[0]) < 1:
        raise StepFailed(f"{step}: pdfinfo reports no pages for {pdf}: {info!r}")
    first = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], capture_output=True, text=True,
                           timeout=30).stdout
    for wanted in (name, "OD", "OS"):
        if wanted not in first:
            raise StepFailed(f"{step}: the PDF's first page lacks {wanted!r}: {first[:400]!r}")
    log(f"{step}: {os.path.basename(pdf)} has {pages[0]} page(s) and names {name!r}")
    swipe_notice(ui, step, "PDF Saved!")

    step = "JSON"
    ui.press(step, "JSON")
    json_path = wait_for_file(step, os.path.join(reports, f"{stem}_*.json"))
    with open(json_path) as f:
        report = json.load(f)
    if report["person"].get("name") != name or str(report["person"].get("age")) != age:
        raise StepFailed(f"{step}: the JSON's person is {report['person']}")
    shown = [card_percent(report["rightEye"]["pupilIrisRatio"]), card_percent(report["leftEye"]["pupilIrisRatio"])]
    if shown != ratios:
        raise StepFailed(f"{step}: the JSON's ratios {shown} differ from the cards' {ratios}")
    # The notice ends the export: a view that were to leave would have left by then.
    swipe_notice(ui, step, "JSON saved: ")
    if ui.find("Save PDF") is None:
        raise StepFailed(f"{step}: the results view did not stay after the JSON export")

    step = "TXT"
    ui.press(step, "TXT")
    txt = wait_for_file(step, os.path.join(reports, f"{stem}_*.txt"))
    with open(txt, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if f"Name: {name}" not in lines:
        raise StepFailed(f"{step}: the text report has no line 'Name: {name}'")
    ui.wait_for(step + " (back home)", "Start New Analysis", ("push button",))
    swipe_notice(ui, step, "TXT saved: ")

    step = "database after the analysis"
    after = database_rows(step, home)
    new = [row for row in after if row["id"] not in {r["id"] for r in before}]
    if len(new) != 1:
        raise StepFailed(f"{step}: expected exactly one new row, found {len(new)}")
    row = new[0]
    checks = {
        "patient_name": (row["patient_name"], report["person"]["name"]),
        "patient_age": (row["patient_age"], report["person"]["age"]),
        "right pupilIrisRatio": (json.loads(row["right_eye_json"])["pupilIrisRatio"],
                                 report["rightEye"]["pupilIrisRatio"]),
        "left pupilIrisRatio": (json.loads(row["left_eye_json"])["pupilIrisRatio"],
                                report["leftEye"]["pupilIrisRatio"]),
    }
    # The report carries the time it was built, the row the time of the scan just before it.
    if not row["scan_date"][:16] <= report["date"][:16] <= (row["scan_date"][:11] + "23:59"):
        checks["scan_date"] = (row["scan_date"], report["date"])
    wrong = {key: pair for key, pair in checks.items() if pair[0] != pair[1]}
    if wrong:
        raise StepFailed(f"{step}: the row differs from the JSON report (row, report): {wrong}")
    log(f"{name}: results, three reports and one matching row")
    return {"report": report, "row": row}


def road_rejected(ui, home):
    step = "analysis of a picture that is no eye"
    end = analyse(ui, step)
    if end != "Invalid Eye Image":
        raise StepFailed(f"{step}: expected the rejected view, got {end!r}")
    if database_rows(step, home):
        raise StepFailed(f"{step}: a rejected examination left a row")
    log("rejected road: 'Invalid Eye Image' and no row")


def road_database_broken(ui, program, database, content):
    step = "analysis with a broken database"
    end = analyse(ui, step)
    if end != "Analysis failed":
        raise StepFailed(f"{step}: expected the error view, got {end!r}")
    said = names_starting(ui, "Analysis failed: ")[0]
    # The program runs on after the failure: it answers the error view's button with the home screen.
    ui.press(step, "Retake")
    ui.wait_for(step, "Start New Analysis", ("push button",))
    if program.poll() is not None:
        raise StepFailed(f"{step}: the program ended with code {program.returncode}")
    with open(database, "rb") as f:
        if f.read() != content:
            raise StepFailed(f"{step}: the unusable database file was changed")
    log(f"database road: {said!r}, no row, still running")


def history_items(ui):
    return sorted(names_starting(ui, "", ("list item",)))


def count_values(ui):
    counts = {}
    for node in ui.nodes():
        try:
            if node.getRoleName() == "label" and node.description in ("Total Scans", "This Week", "Patients"):
                counts[node.description] = node.name
        except Exception:
            continue
    return counts


def expect_history(ui, step, names, timeout=STEP_TIMEOUT_S):
    wanted_counts = {"Total Scans": str(len(names)), "This Week": str(len(names)), "Patients": str(len(names))}
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        items = history_items(ui)
        if len(items) == len(names) and all(any(i.startswith(n + ",") for i in items) for n in names) and \
                count_values(ui) == wanted_counts:
            return items
        time.sleep(0.3)
    raise StepFailed(f"{step}: expected cards for {names} and counts {wanted_counts}, "
                     f"showing {history_items(ui)} and {count_values(ui)}")


def history_card(ui, step, name_prefix, timeout=STEP_TIMEOUT_S):
    """The history's card of a person, once the list has read it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for node in ui.nodes():
            try:
                if node.getRoleName() == "list item" and node.name.startswith(name_prefix + ","):
                    return node
            except Exception:
                continue
        time.sleep(0.2)
    raise StepFailed(f"{step}: no history row for {name_prefix!r}; rows: {history_items(ui)}")


def open_row(ui, step, name_prefix):
    """Presses the history card of a person through its action, which opens its details sheet."""
    card = history_card(ui, step, name_prefix)
    if not press_action(card):
        raise StepFailed(f"{step}: the card {card.name!r} offers no press action")
    log(f"{step}: pressed the card {card.name!r}")
    ui.wait_for(step, "View Results", ("push button",))


def delete_row(ui, step, name_prefix):
    """Presses the delete button of a person's history card, which asks whether to delete it."""
    card = history_card(ui, step, name_prefix)
    buttons = [card.getChildAtIndex(i) for i in range(card.childCount)]
    buttons = [b for b in buttons if b is not None and b.getRoleName() == "push button" and b.name == "Delete"]
    if not buttons:
        raise StepFailed(f"{step}: the card {card.name!r} holds no push button 'Delete'")
    if not press_action(buttons[0]):
        raise StepFailed(f"{step}: the delete button of {card.name!r} offers no press action")
    log(f"{step}: pressed the delete button of {card.name!r}")


def road_history(ui, home, first, second):
    """Two stored examinations: list, counts, search, details, stored results, deletion, lost images."""
    a, b = first["report"]["person"]["name"], second["report"]["person"]["name"]
    step = "history from the home screen"
    ui.press(step, "View History")
    expect_history(ui, step, [a, b])
    log(f"{step}: both cards and the counts 2, 2, 2")

    step = "history search"
    ui.type_into(step, "Search by name or complaints...", b.split()[0])
    expect_history(ui, step, [b])
    step = "history search cleared"
    ui.type_into(step, "Search by name or complaints...", "")
    expect_history(ui, step, [a, b])

    step = "details of the first examination"
    open_row(ui, step, a)
    ui.press(step, "View Results")
    step = "stored results of the first examination"
    expected = [card_percent(first["report"]["rightEye"]["pupilIrisRatio"]),
                card_percent(first["report"]["leftEye"]["pupilIrisRatio"])]
    shown = card_ratios(ui, step, "Analysis results")
    if shown[:2] != expected:
        raise StepFailed(f"{step}: the stored panels read {shown}, the JSON report has {expected}")
    if ui.find("Save PDF") is not None:
        raise StepFailed(f"{step}: the stored results offer an export")
    log(f"{step}: shows the ratios {expected} of its JSON report")
    ui.press(step, "Back")

    step = "delete the second examination"
    expect_history(ui, step, [a, b])
    delete_row(ui, step, b)
    ui.wait_for(step, "Cancel", ("push button",))
    questions = names_starting(ui, f"Delete scan for {b} from ", TEXT_ROLES)
    if not questions:
        raise StepFailed(f"{step}: the dialog does not ask about {b}: {names_starting(ui, 'Delete scan')}")
    dialog_delete = [n for n in ui.nodes() if n.name == "Delete" and n.getRoleName() == "push button"]
    if not dialog_delete:
        raise StepFailed(f"{step}: the dialog has no Delete button")
    dialog_delete[-1].queryAction().doAction(0)
    ui.wait_for(step, "Scan deleted", TEXT_ROLES)
    expect_history(ui, step, [a])
    rows = database_rows(step, home)
    if [r["patient_name"] for r in rows] != [a]:
        raise StepFailed(f"{step}: the database holds {[r['patient_name'] for r in rows]}")
    log(f"{step}: 'Scan deleted', one card and one row left")

    step = "a stored examination whose images are gone"
    for path in (rows[0]["right_eye_path"], rows[0]["left_eye_path"]):
        os.remove(path)
    open_row(ui, step, a)
    ui.press(step, "View Results")
    ui.wait_for(step, "Original eye images not found.", TEXT_ROLES)
    log(f"{step}: the notice 'Original eye images not found.'")


def check_kept_pictures(step, home, row):
    """The row of a USB examination names copies under the home folder, not the temporary pictures."""
    temporary = os.path.realpath(os.path.join(home, "tmp")) + os.sep
    paths = [row["right_eye_path"], row["left_eye_path"]]
    for path in paths:
        real = os.path.realpath(path or "")
        if not real.startswith(os.path.realpath(home) + os.sep) or real.startswith(temporary):
            raise StepFailed(f"{step}: the row's picture {path!r} is not kept under the home folder")
        if not os.path.isfile(real):
            raise StepFailed(f"{step}: the row's picture {path!r} does not exist")
    camera_files = glob.glob(examination_pictures(home, "oravel_camera_*"))
    if camera_files:
        raise StepFailed(f"{step}: camera files left in the examination's folder: {camera_files}")
    log(f"{step}: the row keeps {[os.path.relpath(p, home) for p in paths]}")
    return paths


def road_kept_pictures_deleted(ui, home, name):
    """A USB examination's kept pictures go with its row when it is deleted in the history."""
    step = "analysis keeping the pictures"
    if analyse(ui, step) != "Save PDF":
        raise StepFailed(f"{step}: expected the results view")
    rows = database_rows(step, home)
    if len(rows) != 1:
        raise StepFailed(f"{step}: expected one row, found {len(rows)}")
    kept = check_kept_pictures(step, home, rows[0])
    step = "deletion of the examination with kept pictures"
    ui.press(step, "Retake Photos")
    ui.press(step, "View History")
    open_row(ui, step, name)
    ui.press(step, "Delete")
    ui.wait_for(step, "Cancel", ("push button",))
    [n for n in ui.nodes() if n.name == "Delete" and n.getRoleName() == "push button"][-1].queryAction().doAction(0)
    ui.wait_for(step, "Scan deleted", TEXT_ROLES)
    left = [path for path in kept if os.path.exists(path)]
    if database_rows(step, home) or left:
        raise StepFailed(f"{step}: left behind rows {database_rows(step, home)} and pictures {left}")
    log(f"{step}: the row and both kept pictures are gone")


def check_private_pictures(step, home):
    """The examination's folder is the owner's alone (0700), and so is each picture in it (0600)."""
    folders = expect_files(step, os.path.join(home, "tmp", "oravel-examination-*"))
    loose = [f for f in os.listdir(os.path.join(home, "tmp")) if f.endswith(".jpg")]
    if loose:
        raise StepFailed(f"{step}: pictures lie loose in the temporary folder: {loose}")
    modes = {folders[0]: os.stat(folders[0]).st_mode & 0o777}
    for picture in glob.glob(os.path.join(folders[0], "*")):
        modes[picture] = os.stat(picture).st_mode & 0o777
    wrong = {path: oct(mode) for path, mode in modes.items() if mode != (0o700 if path == folders[0] else 0o600)}
    if len(modes) < 3 or wrong:
        raise StepFailed(f"{step}: the folder and its pictures are not the owner's alone: {wrong or modes}")
    log(f"{step}: {len(modes) - 1} pictures in {os.path.basename(folders[0])}, 0700 and 0600")
    return folders[0]


def wait_until_gone(step, path):
    deadline = time.monotonic() + STEP_TIMEOUT_S
    while os.path.exists(path):
        if time.monotonic() > deadline:
            raise StepFailed(f"{step}: {path} is still there after {STEP_TIMEOUT_S} s")
        time.sleep(0.2)


def end_with_sigterm(step, program, home):
    """SIGTERM ends the program as a close does: exit code 0, and no picture of the examination left."""
    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(STEP_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise StepFailed(f"{step}: the program did not end within {STEP_TIMEOUT_S} s of SIGTERM")
    if code != 0:
        raise StepFailed(f"{step}: SIGTERM ended the program with code {code}")
    left = os.listdir(os.path.join(home, "tmp"))
    if left:
        raise StepFailed(f"{step}: SIGTERM left {left} in the temporary folder")
    log(f"{step}: SIGTERM ended the program with code 0 and nothing left in the temporary folder")


def road_endings(start, home):
    """SIGTERM and kill -9 at the capture hub, then a start over an older backup of the history.
    `start(step)` starts the program in `home` and returns it and its Ui once it is on the bus."""
    step = "SIGTERM at the capture hub"
    program, ui = start("start (ended by SIGTERM at the hub)")
    road_usb(ui, home, "Tom Term", "45")
    check_private_pictures(step, home)
    end_with_sigterm(step, program, home)

    step = "kill -9 at the capture hub"
    program, ui = start("start (killed at the hub)")
    road_usb(ui, home, "Kai Killed", "46", first_start=False)
    killed = check_private_pictures(step, home)
    program.kill()
    program.wait()
    log(f"{step}: the killed run left {os.path.basename(killed)} behind")

    step = "the start after kill -9"
    program, ui = start("start (after kill -9)")
    wait_until_gone(step, killed)
    log(f"{step}: the killed run's folder is gone")
    road_usb(ui, home, "Olga Older", "47", first_start=False)
    if analyse(ui, step) != "Save PDF":
        raise StepFailed(f"{step}: expected the results view")
    ui.press(step, "Retake Photos")
    database = database_file(home)
    backup = database + ".older"
    shutil.copyfile(database, backup)  # the file alone is the whole history between writes
    road_usb(ui, home, "Nina Newer", "48", first_start=False)
    if analyse(ui, step) != "Save PDF":
        raise StepFailed(f"{step}: expected the results view")
    newer = [row for row in database_rows(step, home) if row["patient_name"] == "Nina Newer"]
    if len(newer) != 1:
        raise StepFailed(f"{step}: expected one row of Nina Newer, found {newer}")
    kept = check_kept_pictures(step, home, newer[0])
    end_with_sigterm(step, program, home)

    step = "a start over an older backup"
    os.replace(backup, database)
    # What a store killed before its row leaves: its pending folder, locked by no process.
    pending = os.path.join(os.path.dirname(kept[0]), ".pending-" + "0123456789abcdef" * 2)
    os.makedirs(pending)
    with open(os.path.join(pending, "usb_right_1_00112233445566778899aabbccddeeff.jpg"), "wb") as f:
        f.write(b"half a store")
    program, ui = start("start (over an older backup)")
    wait_until_gone(step, pending)
    missing = [path for path in kept if not os.path.isfile(path)]
    if missing:
        raise StepFailed(f"{step}: the start deleted {missing}, which only the newer history names")
    log(f"{step}: the unfinished store's folder is gone, the newer scan's pictures stay")
    end_with_sigterm(step, program, home)


def stop_program(program):
    if program.poll() is None:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def fresh_home(work, name):
    home = os.path.join(work, f"home-{name}")
    cameras = os.path.join(work, f"cameras-{name}")
    for folder in (home, os.path.join(home, "tmp"), os.path.join(home, "Documents"), cameras):
        os.makedirs(folder, exist_ok=True)
    return home, cameras


def write_grey_png(path, width, height):
    """A plain grey picture: no pupil, no iris, so the eye check has to refuse it."""
    raw = b"".join(b"\x00" + b"\x80" * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def synthetic_eyes(build_dir, work, out, width, height):
    """Writes a right and a left eye from oravel-synth into out; returns their paths, right first."""
    step = "synthetic eyes"
    # The synthesiser's default eye passes the eye check; random ones need not.
    synth = os.path.join(build_dir, "bin", "oravel-synth")
    for side in ("OD", "OS"):
        params = os.path.join(work, f"params_{side}_{width}.json")
        with open(params, "w") as f:
            params_of = {"width": width, "height": height, "eyeSide": side}
            if side == "OS":  # a wider left pupil, so that swapped eyes show
                params_of["pupilMajorAxis"] = params_of["pupilMinorAxis"] = width * 0.257
            json.dump(params_of, f)
        result = subprocess.run([synth, "--out", out, "--params", params, "--name", f"eye_{side}"],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise StepFailed(f"{step}: oravel-synth failed: {result.stderr.strip()}")
    eyes = sorted(glob.glob(os.path.join(out, "*.png")))
    if len(eyes) != 2:
        raise StepFailed(f"{step}: oravel-synth wrote {eyes}")
    return eyes


# --------------------------------------------------------------------------------------------
# The road in Japanese: every name pressed or looked for comes from the Japanese catalogue


def catalogue(build_dir, code):
    result = subprocess.run([os.path.join(build_dir, "bin", "oravel-inspect"), "messages", "--locale", code],
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise StepFailed(f"catalogue: oravel-inspect messages --locale {code} failed: {result.stderr.strip()}")
    return json.loads(result.stdout)


def in_subtree(ui, step, root, name, roles):
    for node in walk(root):
        try:
            if node.name == name and node.getRoleName() in roles and node.getState().contains(ui.at.STATE_SHOWING):
                return node
        except Exception:
            continue
    raise StepFailed(f"{step}: no {'/'.join(roles)} named {name!r} inside {root.getRoleName()} {root.name!r}")


def do_action(step, node, what):
    action = node.queryAction()
    if action.nActions < 1:
        raise StepFailed(f"{step}: {node.getRoleName()} {node.name!r} offers no action")
    name = node.name
    action.doAction(0)
    log(f"{step}: {what} {name!r}")


def road_japanese(ui, build_dir, home):
    ja = catalogue(build_dir, "ja")
    en = catalogue(build_dir, "en")
    step = "Japanese disclaimer"
    ui.press(step, ja["iUnderstand"], timeout=30)
    ui.wait_gone(step, ja["iUnderstand"])

    step = "Japanese title bar"
    for key in ("languageButton", "reportsFolderButton", "cameraSettingsButton", "helpButton", "aboutButton",
                "minimizeWindow", "maximizeWindow", "closeButton"):
        ui.wait_for(step, ja[key], ("push button",))
    if ui.find(en["helpButton"], ("push button",)) is not None:
        raise StepFailed(f"{step}: a button is still named {en['helpButton']!r}")

    step = "Japanese help dialog"
    ui.press(step, ja["helpButton"])
    dialog = ui.wait_for(step, ja["helpAndUserGuide"], ("dialog",))
    if not dialog.getState().contains(ui.at.STATE_MODAL):
        raise StepFailed(f"{step}: the dialog {dialog.name!r} is not modal")
    tabs = [in_subtree(ui, step, dialog, ja[key], ("page tab",))
            for key in ("quickStart", "protocolAnalysis", "shortcuts", "troubleshooting")]
    if tabs[0].parent is None or tabs[0].parent.getRoleName() != "page tab list":
        raise StepFailed(f"{step}: the tabs are not in a page tab list")
    do_action(step, tabs[2], "pressed the tab")
    ui.wait_for(step, ja["keyboardShortcuts"], TEXT_ROLES)
    do_action(step, in_subtree(ui, step, dialog, ja["close"], ("push button",)), "pressed")
    wait_closed(ui, step, dialog)

    step = "Japanese person form"
    ui.press(step, ja["startNewAnalysis"])
    ui.wait_for(step, ja["personInformation"], TEXT_ROLES)
    ui.press(step, ja["continueToCapture"])
    field = ui.wait_for(step, ja["fullName"], ("text", "entry"))

    def reads_its_error():
        return field.description and ja["enterPersonName"] not in field.description and \
            not field.description.isascii()

    deadline = time.monotonic() + STEP_TIMEOUT_S
    while not (field.getState().contains(ui.at.STATE_FOCUSED) and reads_its_error()) and \
            time.monotonic() < deadline:
        time.sleep(0.2)
    if not field.getState().contains(ui.at.STATE_FOCUSED):
        other = focused_node(ui)
        what = f"{other.getRoleName()} {other.name!r}" if other is not None else "nothing"
        raise StepFailed(f"{step}: an empty form put the focus on {what}, not on the name field")
    if not reads_its_error():
        raise StepFailed(f"{step}: the name field's description is {field.description!r}, not its error")
    log(f"{step}: the focused name field reads its error {field.description!r}")
    ui.type_into(step, ja["fullName"], "Ada Lovelace")
    ui.type_into(step, ja["ageYears"], "36")
    ui.press(step, ja["continueToCapture"])

    step = "Japanese USB capture"
    ui.wait_for(step, ja["selectCameraMode"], TEXT_ROLES)
    ui.press(step, ja["iriscopeExternal"])
    ui.wait_for(step, ja["rightEyeOd"], TEXT_ROLES)
    ui.wait_for(step, f"{ja['connectedCameras']}: 1", ("push button",))
    ui.press(step, f"{ja['captureImage']}, {ja['rightEyeOd']}")
    ui.wait_for(step, ja["rightEyePhoto"], TEXT_ROLES)
    ui.press(step, ja["continueToLeftEye"])
    ui.wait_for(step, ja["leftEyeOs"], TEXT_ROLES)
    ui.press(step, f"{ja['captureImage']}, {ja['leftEyeOs']}")

    step = "Japanese analysis"
    ui.press(step, ja["analyzeBothEyes"])
    ui.wait_for(step, ja["savePdf"], ("push button",), timeout=ANALYSIS_TIMEOUT_S)
    ui.wait_for(step, ja["backButton"], ("push button",))
    ui.press(step, ja["savePdf"])
    deadline = time.monotonic() + STEP_TIMEOUT_S
    alert = None
    while alert is None and time.monotonic() < deadline:
        alert = next((n for n in ui.nodes() if n.getRoleName() == "alert"
                      and (n.name or "").startswith(ja["pdfSaved"])), None)
        time.sleep(0.2)
    if alert is None:
        raise StepFailed(f"{step}: no alert starting with {ja['pdfSaved']!r}")
    spoken = " ".join(n.name or "" for n in walk(alert))
    if "\u200b" in spoken:
        raise StepFailed(f"{step}: the saved notice reads zero-width spaces: {spoken!r}")
    ui.wait_for(step, ja["open"], ("push button",))
    log(f"{step}: the saved report's notice is an alert: {alert.name!r}")


def run_inside(build_dir):
    pyatspi = import_pyatspi()
    work = tempfile.mkdtemp(prefix="oravel-e2e-")
    home = os.path.join(work, "home")
    cameras = os.path.join(work, "cameras")
    picked = os.path.join(work, "picked")
    for folder in (home, os.path.join(home, "tmp"), os.path.join(home, "Documents"), cameras, picked):
        os.makedirs(folder, exist_ok=True)
    output_path = os.path.join(work, "oravel.log")
    failed = None
    program = None
    parts = [os.environ["ORAVEL_E2E_PART"]] if os.environ.get("ORAVEL_E2E_PART") else list(PARTS)
    try:
        step = "synthetic eyes"
        synthetic_eyes(build_dir, work, cameras, 640, 480)
        eyes = synthetic_eyes(build_dir, work, picked, 800, 600)

        with open(output_path, "w") as output:
            if "examinations" in parts:
                step = "start (first road)"
                program = start_program(build_dir, home, cameras, output)
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                check_disclaimer_keeps_focus(ui)
                road_usb(ui, home, first_start=False)
                right = expect_files("capture hub", examination_pictures(home, "usb_right_*.jpg"))[0]
                left = expect_files("capture hub", examination_pictures(home, "usb_left_*.jpg"))[0]
                first = road_analysis_and_reports(ui, build_dir, home, "Ada Lovelace", "36", right, left)
                check_kept_pictures("stored USB examination", home, first["row"])
                stop_program(program)

                step = "start (second road)"
                program = start_program(build_dir, home, cameras, output)
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                road_gallery(ui, home, eyes[0], eyes[1], "Grace Hopper", "40")
                second = road_analysis_and_reports(ui, build_dir, home, "Grace Hopper", "40", eyes[0], eyes[1])
                road_history(ui, home, first, second)
                stop_program(program)

            if "unusual" in parts:
                step = "start (a picture that is no eye)"
                grey_home, grey_cameras = fresh_home(work, "grey")
                write_grey_png(os.path.join(grey_cameras, "grey.png"), 640, 480)
                program = start_program(build_dir, grey_home, grey_cameras, output)
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                road_usb(ui, grey_home, "Eve Grey", "50")
                road_rejected(ui, grey_home)
                stop_program(program)

                step = "start (kept pictures deleted with their row)"
                kept_home, _ = fresh_home(work, "kept")
                program = start_program(build_dir, kept_home, cameras, output)
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                road_usb(ui, kept_home, "Kim Kept", "30")
                road_kept_pictures_deleted(ui, kept_home, "Kim Kept")
                database = database_file(kept_home)
                stop_program(program)

                endings_home, _ = fresh_home(work, "endings")

                def start_endings(start_step):
                    nonlocal program, step
                    step = start_step
                    program = start_program(build_dir, endings_home, cameras, output)
                    ui = Ui(pyatspi, program.pid)
                    wait_for_application(ui, step, program)
                    return program, ui

                road_endings(start_endings, endings_home)

                step = "start (an unusable database)"
                if database is None:
                    raise StepFailed(f"{step}: the road before it left no database in {kept_home}")
                broken_home, _ = fresh_home(work, "broken")
                broken = os.path.join(broken_home, os.path.relpath(database, kept_home))
                os.makedirs(os.path.dirname(broken), exist_ok=True)
                content = b"this is no SQLite database\n" * 64
                with open(broken, "wb") as f:
                    f.write(content)
                program = start_program(build_dir, broken_home, cameras, output)
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                road_usb(ui, broken_home, "Bob Broken", "60")
                road_database_broken(ui, program, broken, content)
                stop_program(program)

            if "japanese" in parts:
                step = "start (a Japanese desktop)"
                japanese_home, _ = fresh_home(work, "japanese")
                program = start_program(build_dir, japanese_home, cameras, output, lang="ja_JP.UTF-8")
                ui = Ui(pyatspi, program.pid)
                wait_for_application(ui, step, program)
                road_japanese(ui, build_dir, japanese_home)
    except StepFailed as e:
        failed = str(e)
    except Exception as e:  # an AT-SPI call that broke, a program that died
        failed = f"{step}: {type(e).__name__}: {e}"
    finally:
        if program is not None:
            stop_program(program)
    if failed:
        log(f"FAILED at {failed}")
        tail = []
        try:
            with open(output_path) as output:
                tail = output.read().splitlines()[-40:]
            log("last lines of the program's console:\n  " + "\n  ".join(tail))
        except OSError:
            pass
        shutil.rmtree(work, ignore_errors=True)
        if failed.startswith(PARTS[parts[0]][0]) and any("could not connect to display" in line for line in tail):
            return DISPLAY_UNREACHABLE
        return 1
    shutil.rmtree(work, ignore_errors=True)
    log("passed: " + "; ".join(PARTS[part][1] for part in parts))
    return 0


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] not in PARTS):
        print(__doc__)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    if len(sys.argv) == 3:
        os.environ["ORAVEL_E2E_PART"] = sys.argv[2]
    if not os.access(os.path.join(build_dir, "bin", "oravel"), os.X_OK):
        log(f"FAILED at setup: {build_dir}/bin/oravel is missing (build first)")
        return 1
    if os.environ.get("ORAVEL_E2E_INSIDE") != "1":
        return relaunch_in_session(build_dir)
    return run_inside(build_dir)


if __name__ == "__main__":
    sys.exit(main())
