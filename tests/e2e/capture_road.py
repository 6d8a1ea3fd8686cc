#!/usr/bin/python3
"""The examination's capture road driven from outside, as a person with a screen reader would.

Starts build/bin/oravel under Xvfb in a fresh temporary home, with a fake USB camera that shows
synthetic eyes from oravel-synth, and drives it through the accessibility tree (AT-SPI):

  road 1: disclaimer -> new analysis -> person form -> image source -> USB card -> capture right
          -> review -> continue -> capture left -> hub (both pictures in the temporary folder)
  road 2: a new start -> person form -> image source -> gallery -> both eyes, typing the two paths
          into the file dialog -> hub (both copies in Documents/GalleryImages)

Every wait is bounded; a failure names the step that failed and exits non-zero.

Usage: capture_road.py BUILD_DIR   (runs itself again inside Xvfb and a D-Bus session when needed)
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

STEP_TIMEOUT_S = 20
TOTAL_TIMEOUT_S = 240


class StepFailed(Exception):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


# --------------------------------------------------------------------------------------------
# The surroundings: Xvfb, D-Bus session and the accessibility bus


def relaunch_in_session(build_dir):
    """Runs this script again with its own X server and D-Bus session; returns its exit code."""
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            log(f"FAILED at setup: {tool} is missing (run scripts/setup)")
            return 1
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

    def press(self, step, name, roles=("push button", "radio button", "check box"), timeout=STEP_TIMEOUT_S):
        node = self.wait_for(step, name, roles, enabled=True, timeout=timeout)
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click", "SetFocus"):
                action.doAction(i)
                log(f"{step}: pressed {name!r}")
                time.sleep(0.5)
                return
        raise StepFailed(f"{step}: {name!r} offers no press action")

    def type_into(self, step, name, text):
        node = self.wait_for(step, name, ("text", "entry", "password text"))
        editable = node.queryEditableText()
        editable.setTextContents(text)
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


def start_program(build_dir, home, cameras_dir, output):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_CONFIG", "XDG_DATA", "XDG_CACHE"))}
    env.update(
        HOME=home,
        TMPDIR=os.path.join(home, "tmp"),
        XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
        ORAVEL_FAKE_CAMERAS=f"USB Iriscope={cameras_dir}",
        QT_QPA_PLATFORM="xcb",
        QT_ACCESSIBILITY="1",
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        LANG="en_US.UTF-8",
        LC_ALL="en_US.UTF-8",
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


def fill_person_form(ui, step):
    ui.wait_for(step, "Person Information", ("label",))
    ui.type_into(step, "Enter person name", "Ada Lovelace")
    ui.type_into(step, "Enter age", "36")
    ui.press(step, "Continue to Capture")


def expect_files(step, pattern, count=1):
    files = glob.glob(pattern)
    if len(files) != count:
        raise StepFailed(f"{step}: expected {count} file(s) matching {pattern}, found {files}")
    return files


def road_usb(ui, home):
    step = "disclaimer"
    ui.press(step, "I Understand", timeout=30)
    step = "home"
    ui.press(step, "Start New Analysis")
    step = "person form"
    fill_person_form(ui, step)
    step = "image source"
    ui.wait_for(step, "Select Camera Mode", ("label",))
    ui.press(step, "Iriscope / External")
    step = "USB capture of the right eye"
    ui.wait_for(step, "Right Eye (OD)", ("label",))
    ui.wait_for(step, "USB Iriscope Mode", ("label",))
    ui.press(step, "Capture")
    step = "right-eye review"
    ui.wait_for(step, "Right Eye Photo", ("label",))
    ui.wait_for(step, "Step 1 of 2", ("label",))
    expect_files(step, os.path.join(home, "tmp", "usb_right_*.jpg"))
    ui.press(step, "Continue to Left Eye")
    step = "USB capture of the left eye"
    ui.wait_for(step, "Left Eye (OS)", ("label",))
    ui.press(step, "Capture")
    step = "capture hub"
    ui.wait_for(step, "Left Eye Photo", ("label",))
    ui.wait_for(step, "Analyze Both Eyes", ("push button",))
    ui.wait_for(step, "Ada Lovelace", ("label",))
    expect_files(step, os.path.join(home, "tmp", "usb_left_*.jpg"))
    log("road 1 (USB camera) reached the hub with both pictures")


def pick_in_file_dialog(ui, step, path):
    dialog, field = ui.text_field_in_dialog(step)
    field.queryEditableText().setTextContents(path)
    log(f"{step}: typed {path!r} into the file dialog")
    for inner in walk(dialog):
        try:
            if inner.getRoleName() == "push button" and inner.name in ("Open", "&Open"):
                action = inner.queryAction()
                action.doAction(0)
                time.sleep(0.5)
                return
        except Exception:
            continue
    raise StepFailed(f"{step}: the file dialog has no Open button")


def road_gallery(ui, home, right, left):
    step = "home (second start)"
    ui.press(step, "Start New Analysis", timeout=30)
    step = "person form (second road)"
    fill_person_form(ui, step)
    step = "image source (second road)"
    ui.press(step, "Load from Gallery")
    step = "gallery sheet"
    ui.press(step, "Both Eyes")
    step = "file dialog for the right eye"
    pick_in_file_dialog(ui, step, right)
    step = "file dialog for the left eye"
    pick_in_file_dialog(ui, step, left)
    step = "capture hub after the gallery import"
    ui.wait_for(step, "Left Eye Photo", ("label",))
    ui.wait_for(step, "Load from Gallery", ("label",))
    gallery = os.path.join(home, "Documents", "GalleryImages")
    right_copy = expect_files(step, os.path.join(gallery, "gallery_right_*.jpg"))[0]
    left_copy = expect_files(step, os.path.join(gallery, "gallery_left_*.jpg"))[0]
    if right_copy.split("_")[-1] != left_copy.split("_")[-1]:
        raise StepFailed(f"{step}: the two copies carry different time stamps: {right_copy}, {left_copy}")
    with open(right, "rb") as a, open(right_copy, "rb") as b:
        if a.read() != b.read():
            raise StepFailed(f"{step}: the right copy differs from the picked file")
    log("road 2 (image files) reached the hub with both copies")


def stop_program(program):
    if program.poll() is None:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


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
    try:
        step = "synthetic eyes"
        synth = os.path.join(build_dir, "bin", "oravel-synth")
        for out, seed in ((cameras, "7"), (picked, "11")):
            result = subprocess.run([synth, "--out", out, "--count", "2", "--seed", seed], capture_output=True,
                                    text=True, timeout=60)
            if result.returncode != 0:
                raise StepFailed(f"{step}: oravel-synth failed: {result.stderr.strip()}")
        eyes = sorted(glob.glob(os.path.join(picked, "*.png")))
        if len(eyes) < 2:
            raise StepFailed(f"{step}: oravel-synth wrote {eyes}")

        with open(output_path, "w") as output:
            step = "start (first road)"
            program = start_program(build_dir, home, cameras, output)
            ui = Ui(pyatspi, program.pid)
            wait_for_application(ui, step, program)
            road_usb(ui, home)
            stop_program(program)

            step = "start (second road)"
            program = start_program(build_dir, home, cameras, output)
            ui = Ui(pyatspi, program.pid)
            wait_for_application(ui, step, program)
            road_gallery(ui, home, eyes[0], eyes[1])
    except StepFailed as e:
        failed = str(e)
    except Exception as e:  # an AT-SPI call that broke, a program that died
        failed = f"{step}: {type(e).__name__}: {e}"
    finally:
        if program is not None:
            stop_program(program)
    if failed:
        log(f"FAILED at {failed}")
        try:
            with open(output_path) as output:
                tail = output.read().splitlines()[-40:]
            log("last lines of the program's console:\n  " + "\n  ".join(tail))
        except OSError:
            pass
        shutil.rmtree(work, ignore_errors=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    log("passed: both roads reached the capture hub")
    return 0


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    if not os.access(os.path.join(build_dir, "bin", "oravel"), os.X_OK):
        log(f"FAILED at setup: {build_dir}/bin/oravel is missing (build first)")
        return 1
    if os.environ.get("ORAVEL_E2E_INSIDE") != "1":
        return relaunch_in_session(build_dir)
    return run_inside(build_dir)


if __name__ == "__main__":
    sys.exit(main())
