#!/usr/bin/python3
"""The examination as a screen-reader user hears it: Orca reads the real program, driven by keys alone.

Starts the private desktop of screen_reader.py (Xvfb, D-Bus, AT-SPI, speech-dispatcher with
espeak-ng into a null device, Orca with its debug log), then build/bin/oravel in a fresh temporary
home in English or Japanese with a fake USB camera, and presses keys as a person would (Tab,
Shift+Tab, Return, Down), reading after each what Orca said:

  first start: the disclaimer's whole text is heard -> its button -> a new analysis -> the person
  form (its fields heard by their labels, as required; name and age typed) -> image source -> USB capture of both eyes -> hub -> analysis -> the
  right eye's P/I ratio (as oravel-inspect measures it, one decimal as on the cards) heard from the
  results -> JSON export and its saved notice heard -> home -> history: the focused card heard with
  the person's name and age; then a second start in a fresh home whose camera shows a plain grey
  picture: the USB road again -> "Analyze Both Eyes" -> the rejection's title and reason heard.

Every expected text comes from the message catalogue (oravel-inspect messages --locale en|ja). A
step that cannot go on (a button never reached, the program gone) stops the road; a text that is
not heard is reported with what Orca said instead, and the road goes on, so that one run names
every missing utterance. Waits follow Orca's log and are bounded; the whole run too. On failure
Orca's log is kept and its path printed.

Usage: screen_reader_road.py BUILD_DIR english|japanese     (the test, one language)
       screen_reader_road.py BUILD_DIR --explore [english|japanese|rejection]

Exploring while building: --explore starts the desktop and the program in a fresh home (its camera
shows synthetic eyes, or a grey picture with "rejection"; two eyes to import by the gallery are in
the printed folder), prints `export ORAVEL_SCREEN_READER=DIR` and serves, until `stop`, the commands
of tests/e2e/screen_reader.py sent from another shell:

    tests/e2e/screen_reader_road.py build --explore japanese &
    export ORAVEL_SCREEN_READER=/tmp/oravel-screen-reader-...     # as printed
    tests/e2e/screen_reader.py listen --until '理解しました' --most 30
    tests/e2e/screen_reader.py keys Return Tab Tab               # [Tab] 履歴を表示 push button.
    tests/e2e/screen_reader.py stop                               # ends it all, removes DIR
"""

import json
import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_road as road  # noqa: E402
import screen_reader as sr  # noqa: E402

TOTAL_TIMEOUT_S = 330
PROGRAM_START_S = 60
ANSWER_S = 8  # the most a key's answer is waited for
ANALYSIS_S = 90
LANGUAGES = {"english": ("en", "en_US.UTF-8"), "japanese": ("ja", "ja_JP.UTF-8")}


class RoadBlocked(Exception):
    """The road cannot go on."""


class RunTimedOut(BaseException):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


def shown(utterances):
    return " | ".join(utterances) if utterances else "(nothing spoken)"


def number_said(value):
    """The expectation of a number as the cards show it, with one decimal, in any utterance."""
    text = f"{value:.1f}"
    found = sr.matching(r"(?<![\d.])" + re.escape(text) + r"(?![\d])")
    found.description = f"the number {text}"
    return found


class Road:
    """The keys of one language's road and what was heard on it."""

    def __init__(self, desktop, texts):
        self.desktop = desktop
        self.t = texts
        self.program = None
        self.output = None
        self.heard = []  # step: what was heard as expected
        self.missing = []  # (step, what was expected, what Orca said)

    # ---- keys and hearing

    def alive(self, step):
        if self.program is not None and self.program.poll() is not None:
            code = self.program.returncode
            why = f"signal {-code}" if code < 0 else f"code {code}"
            raise RoadBlocked(f"{step}: the program ended ({why})")

    def press(self, step, key, until=None, most=ANSWER_S):
        self.alive(step)
        said = self.desktop.keys(key, until=until, most=most, process=self.program)[0][1]
        log(f"{step}: [{key}] {shown(said)}")
        return said

    def expect(self, step, key, expectation, most=ANSWER_S):
        """Presses key (None: none) and waits for expectation; the road stops when it is not heard."""
        if key is None:
            said = self.desktop.hear(until=expectation, most=most, process=self.program)
            log(f"{step}: {shown(said)}")
        else:
            said = self.press(step, key, expectation, most)
        if not expectation(said):
            self.alive(step)
            raise RoadBlocked(f"{step}: expected {expectation.description}, Orca said: {shown(said)}")
        return said

    def check(self, step, expectation, said):
        """A text the road asks to hear: recorded as heard or missing, and the road goes on."""
        if expectation(said):
            self.heard.append(f"{step}: {expectation.description}")
            log(f"{step}: heard {expectation.description}")
        else:
            self.missing.append((step, expectation.description, said))
            log(f"{step}: NOT HEARD {expectation.description}")

    def reach(self, step, name, key="Tab", limit=12):
        """Presses key until Orca names the control, as a person walks the Tab order; Return is only
        ever pressed on a control that was heard (Exit App lies between the export buttons)."""
        heard = []
        for _ in range(limit):
            said = self.press(step, key, sr.begins(name), most=2.5)
            heard.append(shown(said))
            if sr.begins(name)(said):
                return said
        raise RoadBlocked(f"{step}: {limit} presses of {key} never reached {name!r}; Orca said: {heard}")

    def activate(self, step, name, then, most=ANSWER_S):
        self.reach(step, name)
        return self.expect(step, "Return", then, most)

    # ---- the steps

    def start_program(self, step, build_dir, home, cameras, lang):
        """The program in a fresh home, up to its first start's disclaimer; returns what was said."""
        self.stop_program()
        self.desktop.mark()
        self.program = road.start_program(build_dir, home, cameras, self.output, lang=lang)
        return self.expect(step, None, sr.begins(self.t["iUnderstand"]), most=PROGRAM_START_S)

    def stop_program(self):
        if self.program is not None:
            road.stop_program(self.program)

    def disclaimer(self, step, said):
        t = self.t
        self.check(step, sr.saying(t["researchEducationalTool"]), said)
        self.check(step, sr.saying(t["appForResearchOnly"], t["notAMedicalDevice"], t["notForClinicalDiagnosis"],
                                   t["resultsAreResearchObservations"], t["alwaysConsultProfessionals"],
                                   t["acknowledgeResearchTool"]), said)

    def person_form(self, step, name, age):
        t = self.t
        self.expect(step, "Return", sr.begins(t["startNewAnalysis"]))  # the disclaimer's button
        # The fields are named by their labels (without the asterisk), and said to be required.
        said = self.expect(step, "Return", sr.either(sr.begins(t["fullName"]), sr.begins(t["enterPersonName"])))
        self.check(step, sr.saying(t["fullName"], t["requiredField"]), said)
        self.desktop.type_text(name)
        # The age field comes after the two sex buttons; the first Tab into it is heard.
        self.reach(step, t["femaleLabel"])
        said = self.press(step, "Tab", sr.either(sr.begins(t["ageYears"]), sr.begins(t["enterAge"])), most=2.5)
        self.check(step, sr.saying(t["ageYears"], t["requiredField"]), said)
        self.desktop.type_text(age)
        self.activate(step, t["continueToCapture"], sr.begins(t["loadFromGallery"]))

    def usb_capture(self, step, home):
        """From the image source to the hub; returns the right eye's picture."""
        t = self.t
        self.activate(step, t["iriscopeExternal"], sr.begins(t["captureImage"]))
        self.expect(step, "Return", sr.begins(t["continueToLeftEye"]))
        self.expect(step, "Return", sr.begins(t["captureImage"]))
        self.expect(step, "Return", sr.begins(t["analyzeBothEyes"]))
        return road.expect_files(step, road.examination_pictures(home, "usb_right_*.jpg"))[0]

    def results(self, step, build_dir, right):
        t = self.t
        # The camera cycles through both eyes, so the number is that of the picture it took.
        number = number_said(road.inspect_ratio(build_dir, step, "OD", right))
        heard = self.expect(step, "Return", sr.either(sr.saying(t["analysisResults"]), number, sr.begins(t["txt"])),
                            most=ANALYSIS_S)
        # Into the results as a reader goes: the arrow keys through its lines, then Tab through its
        # cards, up to the export buttons that come after them.
        for key in ["Down"] * 8 + ["Tab"] * 6:
            if number(heard) or sr.begins(t["txt"])(heard[-1:]):
                break
            heard += self.press("result number", key, number, most=2)
        self.check("result number", number, heard)

    def json_export(self, step, home, name, age):
        t = self.t
        notice = sr.saying(t["jsonSaved"].split("{0}")[0].strip())
        self.reach(step, t["json"])
        said = self.press(step, "Return", notice)
        stem = "".join(c if c.isascii() and c.isalnum() else "_" for c in name)
        path = road.wait_for_file(step, os.path.join(home, "Documents", "OravelReports", f"{stem}_*.json"))
        with open(path, encoding="utf-8") as f:
            person = json.load(f)["person"]
        if person.get("name") != name or str(person.get("age")) != age:
            raise RoadBlocked(f"{step}: the keys typed {name!r}, {age!r}, the report holds {person}")
        self.check(step, notice, said)

    def history(self, step, name, age):
        t = self.t
        self.activate(step, t["retakePhotos"], sr.begins(t["startNewAnalysis"]))
        self.activate(step, t["viewHistory"], sr.begins(t["searchByNameOrComplaints"]))
        card = sr.saying(name, f"{age} {t['years']}")
        heard = []
        for _ in range(3):
            heard += self.press(step, "Tab", card, most=4)
            if card(heard) or sr.saying(t["scanHistory"])(heard):
                break
        self.check(step, card, heard)

    def rejection(self, step, build_dir, home):
        t = self.t
        right = self.usb_capture(step, home)
        # The reason the screen shows: the eye check's message on the picture taken.
        result = subprocess.run([os.path.join(build_dir, "bin", "oravel-inspect"), "validate", right],
                                capture_output=True, text=True, timeout=60)
        if not result.stdout.strip():
            raise RoadBlocked(f"{step}: oravel-inspect validate {right} failed: {result.stderr.strip()}")
        reason = json.loads(result.stdout)["message"]
        said = self.expect(step, "Return", sr.begins(t["retake"]), most=ANALYSIS_S)
        # The rejection's title and reason may be read after the focused button: waited for.
        title, why = sr.saying(t["invalidEyeImage"]), sr.saying(f"{t['rightEyeOd']}: {reason}")
        said += self.desktop.hear(until=lambda u: title(said + u) and why(said + u), most=ANSWER_S,
                                  process=self.program)
        self.check(step, title, said)
        self.check(step, why, said)

    def travel(self, build_dir, lang):
        work = self.desktop.path("road")
        os.makedirs(work)
        self.output = open(os.path.join(work, "oravel.log"), "w")
        home, cameras = road.fresh_home(work, "eyes")
        road.synthetic_eyes(build_dir, work, cameras, 640, 480)
        self.disclaimer("disclaimer", self.start_program("first start", build_dir, home, cameras, lang))
        self.person_form("person form", "Ada Lovelace", "36")
        right = self.usb_capture("USB capture", home)
        self.results("analysis", build_dir, right)
        self.json_export("JSON export", home, "Ada Lovelace", "36")
        self.history("history", "Ada Lovelace", "36")

        grey_home, grey_cameras = road.fresh_home(work, "grey")
        road.write_grey_png(os.path.join(grey_cameras, "grey.png"), 640, 480)
        self.start_program("start with a grey camera", build_dir, grey_home, grey_cameras, lang)
        self.person_form("person form (grey camera)", "Eve Grey", "50")
        self.rejection("rejection", build_dir, grey_home)

    def console(self):
        """The program's last lines, without Qt's complaints of key events Orca answered late."""
        try:
            with open(self.desktop.path("road", "oravel.log"), encoding="utf-8", errors="replace") as f:
                return [line for line in f.read().splitlines() if "keyEventError" not in line][-15:]
        except OSError:
            return []


def run(build_dir, language):
    code, lang = LANGUAGES[language]
    desktop = sr.Desktop()
    roads = Road(desktop, road.catalogue(build_dir, code))
    failed = None
    try:
        desktop.start()
        os.environ.update(desktop.environment())
        roads.travel(build_dir, lang)
    except (RoadBlocked, road.StepFailed) as e:
        failed = str(e)
    except sr.DesktopFailed as e:
        failed = f"desktop: {e}"
    except RunTimedOut:
        failed = f"the whole run took longer than {TOTAL_TIMEOUT_S} s"
    except Exception as e:  # a tool that broke: still stop everything and show what was heard
        failed = f"{type(e).__name__}: {e}"
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        roads.stop_program()
        if roads.output is not None:
            roads.output.close()
        ok = failed is None and not roads.missing
        last, console = desktop.transcript()[-15:], roads.console()
        kept = desktop.stop(keep_log=None if ok else os.path.join(
            build_dir, "Testing", "Temporary", f"e2e_screen_reader_{language}-orca-debug.log"))
    for line in roads.heard:
        log(f"heard at {line}")
    for step, expected, said in roads.missing:
        log(f"NOT HEARD at {step}: expected {expected}; Orca said: {shown(said)}")
    if ok:
        log(f"passed ({language}): every expected text was heard")
        return 0
    if failed:
        log(f"FAILED at {failed}")
    log(f"FAILED ({language}): {len(roads.missing)} expected text(s) not heard" +
        ("; the road stopped before its end" if failed else ""))
    log("Orca's last utterances:\n  " + "\n  ".join(last))
    if console:
        log("the program's last lines:\n  " + "\n  ".join(console))
    if kept:
        log(f"Orca's whole log: {kept}")
    return 1


def explore(build_dir, kind):
    desktop = sr.Desktop()
    program = output = None

    def on_stop():
        if program is not None:
            road.stop_program(program)
        if output is not None:
            output.close()
        desktop.stop()

    try:
        desktop.start()
        os.environ.update(desktop.environment())
        work = desktop.path("road")
        os.makedirs(work)
        home, cameras = road.fresh_home(work, kind)
        picked = os.path.join(work, "picked")
        os.makedirs(picked)
        if kind == "rejection":
            road.write_grey_png(os.path.join(cameras, "grey.png"), 640, 480)
        else:
            road.synthetic_eyes(build_dir, work, cameras, 640, 480)
        road.synthetic_eyes(build_dir, work, picked, 800, 600)
        output = open(os.path.join(work, "oravel.log"), "w")
        lang = LANGUAGES.get(kind, LANGUAGES["english"])[1]
        program = road.start_program(build_dir, home, cameras, output, lang=lang)
    except BaseException:
        on_stop()
        raise
    print(f"export ORAVEL_SCREEN_READER={desktop.folder}\n# eyes to import: {picked}\n# home: {home}\n"
          f"# the program's output: {work}/oravel.log", flush=True)
    sr.serve(desktop, on_stop)
    return 0


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[1] == "--explore" and len(args) <= 3 and \
            (len(args) == 2 or args[2] in ("english", "japanese", "rejection")):
        return explore(os.path.abspath(args[0]), args[2] if len(args) == 3 else "english")
    if len(args) != 2 or args[1] not in LANGUAGES:
        print(__doc__)
        return 2
    build_dir = os.path.abspath(args[0])
    if not os.access(os.path.join(build_dir, "bin", "oravel"), os.X_OK):
        log(f"FAILED at setup: {build_dir}/bin/oravel is missing (build first)")
        return 1

    def out_of_time(*_):
        raise RunTimedOut()

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(TOTAL_TIMEOUT_S)
    return run(build_dir, args[1])


if __name__ == "__main__":
    sys.exit(main())
