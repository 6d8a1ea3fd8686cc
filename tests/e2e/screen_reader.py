#!/usr/bin/python3
"""What a screen-reader user hears: GNOME's Orca on a private headless desktop.

`Desktop` starts, in a private folder that it removes at the end, Xvfb, a D-Bus session bus, the
AT-SPI bus and registry, openbox, speech-dispatcher with espeak-ng (its sound goes to ALSA's null
device, never to a sound card) and Orca with its line-buffered debug log and settings of its own (no
first-start questions, speech on, no key echo). Keys go to the focused window through xdotool;
`hear` returns what Orca said since the last keys, read from the "SPEECH OUTPUT" records of its log,
waiting on the log itself: until an utterance matches what is expected, or the log has been quiet
for a moment, within a bound.

Exploring by hand, from the project's root (the first line starts it all and the program, and
serves until `stop`; the others, from another shell, talk to it):

    tests/e2e/screen_reader_road.py build --explore [english|japanese|rejection] &
    export ORAVEL_SCREEN_READER=...        # the folder it printed
    tests/e2e/screen_reader.py keys Return Tab shift+Tab KP_Add   # a line per key: what was said
    tests/e2e/screen_reader.py type 'Ada Lovelace'
    tests/e2e/screen_reader.py listen [--until REGEX] [--most S]  # what was said since
    tests/e2e/screen_reader.py transcript                         # all of it so far
    tests/e2e/screen_reader.py stop

Or in `python3 -B -i` in tests/e2e: `import screen_reader as sr; d = sr.Desktop().start()`, a
program started with `env=d.environment(HOME=...)` (the desktop's display and buses), then
`d.keys("Tab")`, `d.type_text("36")`, `d.hear(until=sr.saying("..."), most=20)`, `d.transcript()`
and, at the end, `d.stop()`.
"""

import ctypes
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata

START_TIMEOUT_S = 40
# Debian's packages the desktop needs, each with a file it installs (scripts/setup installs them).
NEEDED = {
    "Xvfb": "xvfb",
    "dbus-daemon": "dbus-daemon",
    "dbus-send": "dbus-bin",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "orca": "orca",
    "speech-dispatcher": "speech-dispatcher",
    "/usr/lib/speech-dispatcher-modules/sd_espeak-ng": "speech-dispatcher-espeak-ng",
    "/usr/lib/*/speech-dispatcher/spd_alsa.so": "speech-dispatcher-audio-plugins",
    "espeak-ng": "espeak-ng",
    "/usr/libexec/at-spi-bus-launcher": "at-spi2-core",
    "/usr/libexec/at-spi2-registryd": "at-spi2-core",
}
# Orca's own words that come from the keyboard's lock keys, not from the program.
LOCK_WORDS = {"num lock on", "num lock off", "caps lock on", "caps lock off"}


class DesktopFailed(Exception):
    pass


def missing_tools():
    """The Debian packages whose files are not there."""
    missing = []
    for tool, package in NEEDED.items():
        found = glob.glob(tool) if tool.startswith("/") else shutil.which(tool)
        if not found and package not in missing:
            missing.append(package)
    return missing


def normalised(text):
    """The text as compared: Unicode's compatibility form, every run of white space one space."""
    return " ".join(unicodedata.normalize("NFKC", text).split())


def saying(*texts):
    """An expectation: every one of texts is heard, in the utterances since the keys (joined, so that
    a text that Orca spoke in two pieces counts too)."""
    wanted = [normalised(t) for t in texts]

    def heard(utterances):
        joined = normalised(" ".join(utterances))
        return all(w in joined for w in wanted)

    heard.description = " and ".join(repr(t) for t in texts)
    return heard


def matching(pattern):
    """An expectation: an utterance matches the regular expression."""
    compiled = re.compile(pattern)

    def heard(utterances):
        return any(compiled.search(normalised(u)) for u in utterances)

    heard.description = f"an utterance matching {pattern!r}"
    return heard


def begins(name):
    """An utterance that begins with name: what Orca says of a control that takes the focus."""
    wanted = normalised(name)

    def heard(utterances):
        return any(normalised(u).startswith(wanted) for u in utterances)

    heard.description = f"a control named {name!r}"
    return heard


def either(*expectations):
    """An expectation: one of the expectations holds."""

    def heard(utterances):
        return any(e(utterances) for e in expectations)

    heard.description = " or ".join(e.description for e in expectations)
    return heard


# --------------------------------------------------------------------------------------------
# Orca's debug log


# A record begins with its time; the lines of a multi-line text go on indented by 18 spaces.
RECORD = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
CONTINUATION = " " * 18
# An utterance, its voice (for capitals) and what follows: the voice's settings, or, after a space,
# those of Orca's echo of a key or a typed character.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'( voice=\S+)?( ?)(\{.*\}|\[.*\]|None)?$", re.S)


class SpeechLog:
    """Orca's debug log, read from the pipe Orca writes it to as it comes, kept in a file beside it.

    Orca opens its debug file with a line buffer (see `orca_launcher`); each complete "SPEECH
    OUTPUT" record becomes an utterance, and every line wakes those who wait."""

    def __init__(self, fifo, path):
        self.path = path
        self.fifo = fifo
        self.changed = threading.Condition()
        self.utterances = []  # (text, is Orca's echo of a key or character, time)
        self.last_line = time.monotonic()
        self.ended = False
        self._pending = None  # the lines of the record being read
        self._thread = threading.Thread(target=self._read, args=(fifo,), daemon=True)
        self._thread.start()

    def _read(self, fifo):
        with open(fifo, "rb") as pipe, open(self.path, "wb") as kept:
            for raw in pipe:
                kept.write(raw)
                kept.flush()
                line = raw.decode("utf-8", "replace").rstrip("\n")
                with self.changed:
                    self._take(line)
                    self.last_line = time.monotonic()
                    self.changed.notify_all()
        with self.changed:
            self._finish()
            self.ended = True
            self.changed.notify_all()

    def _take(self, line):
        if RECORD.match(line):
            self._finish()
            self._pending = [line[RECORD.match(line).end():]]
        elif self._pending is not None:
            self._pending.append(line[len(CONTINUATION):] if line.startswith(CONTINUATION) else line)
        else:
            return
        record = "\n".join(self._pending)
        if record.startswith("SPEECH OUTPUT: '"):
            found = SPEECH.match(record)
            if found and found.group(4):  # the voice's settings close the record
                self._add(found)
                self._pending = None
        else:
            self._pending = None

    def _finish(self):
        if self._pending:
            found = SPEECH.match("\n".join(self._pending))
            if found:
                self._add(found)
        self._pending = None

    def _add(self, found):
        text = found.group(1)
        echo = found.group(3) == " " or text.strip().lower() in LOCK_WORDS
        self.utterances.append((text, echo, time.monotonic()))

    def reading(self):
        return self._thread.is_alive()

    def end(self):
        """Ends the reading when Orca never opened the pipe: a writer that comes and goes."""
        try:
            os.close(os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        self._thread.join(2)

    def said(self, since=0, echo=False):
        with self.changed:
            return [t for t, e, _ in self.utterances[since:] if echo or not e]


# --------------------------------------------------------------------------------------------
# Processes, each in a session of its own, stopped with whatever it started


try:
    _libc = ctypes.CDLL("libc.so.6", use_errno=True)  # loaded here: a forked child only calls it
except OSError:
    _libc = None


def _prctl(option, value):
    if _libc is not None:
        _libc.prctl(option, value)


def _die_with_parent():
    # The processes go when the harness itself is killed (a SIGKILL leaves it no time to stop them),
    # each as when stopped, so that it takes what it started with it and X its socket and lock.
    _prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _reap():
    """Collects the exit of every child that has ended: what the desktop's processes started comes
    to this process when its parent ends first (see Desktop.start), and is collected here rather
    than left as a zombie of the machine's init."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def _stat(pid):
    """The fields of /proc/PID/stat after the command's name (state first), or None when gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def _family(running, sessions):
    """The running processes, what they started and what is left in the sessions they led (the
    kernel keeps a session's number from being used again while anything is in it), as (pid, start
    time), so that a number used again meanwhile is left alone."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit() and (fields := _stat(entry)) is not None:
            table[int(entry)] = fields
    children = {}
    for pid, fields in table.items():
        children.setdefault(int(fields[1]), []).append(pid)
    family = set(running) | {pid for pid, fields in table.items() if int(fields[3]) in sessions}
    todo = list(family)
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in family:
                family.add(child)
                todo.append(child)
    family.discard(os.getpid())
    return [(pid, table[pid][19]) for pid in family if pid in table]


def _alive(pid, stamp):
    fields = _stat(pid)
    return fields is not None and fields[19] == stamp and fields[0] not in ("Z", "X")


def _signal(family, sig):
    for pid, stamp in family:
        if _alive(pid, stamp):
            try:
                os.kill(pid, sig)
            except OSError:
                pass


def stop_processes(processes, grace=3.0):
    """Stops the Popen objects and all that they started: SIGTERM, then SIGKILL after grace seconds."""
    family = _family({p.pid for p in processes if p.poll() is None}, {p.pid for p in processes})
    _signal(family, signal.SIGTERM)
    deadline = time.monotonic() + grace
    for p in processes:
        try:
            p.wait(max(deadline - time.monotonic(), 0.05))
        except subprocess.TimeoutExpired:
            pass
    while time.monotonic() < deadline and any(_alive(pid, stamp) for pid, stamp in family):
        time.sleep(0.05)  # what they started is waited for here, by its state
    _signal(family, signal.SIGKILL)
    for p in processes:
        try:
            p.wait(2)
        except subprocess.TimeoutExpired:
            pass


def orca_launcher(path):
    """A small launcher of Debian's Orca that opens the debug file with a line buffer (so every record
    is in the pipe when it is written) and lets this Orca run beside those of other desktops (Orca
    looks for other processes named "orca" of the same user and refuses to start)."""
    with open(path, "w") as f:
        f.write(
            "import builtins, runpy, sys\n"
            "launcher = runpy.run_path(sys.argv.pop(1), run_name='orca_launcher')['main'].__globals__\n"
            "def line_buffered(file, mode='r', *args, **kwargs):\n"
            "    if 'w' in mode and not args and 'buffering' not in kwargs:\n"
            "        kwargs['buffering'] = 1\n"
            "    return builtins.open(file, mode, *args, **kwargs)\n"
            "launcher['open'] = line_buffered\n"
            "launcher['otherOrcas'] = lambda: []\n"
            "sys.exit(launcher['main']())\n")


ORCA_SETTINGS = {
    "firstStart": False,
    "enableSpeech": True,
    "enableKeyEcho": False,
    "enableEchoByCharacter": False,
    "enableEchoByWord": False,
    "enableEchoBySentence": False,
    "enableTutorialMessages": False,
    "enableSound": False,
    "beepProgressBarUpdates": False,
    "enableBraille": False,
    "enableBrailleMonitor": False,
}

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Desktop:
    """The private headless desktop with Orca. start(), then keys() and hear(); stop() at the end."""

    def __init__(self, folder=None, display_size="1280x1000x24"):
        self.folder = folder or tempfile.mkdtemp(prefix="oravel-screen-reader-")
        os.chmod(self.folder, 0o700)
        self.display_size = display_size
        self.processes = []
        self.env = None
        self.log = None
        self._mark = 0

    # ---- starting and stopping

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def _spawn(self, name, argv, **kwargs):
        output = open(self.path("logs", name + ".log"), "wb")
        try:
            process = subprocess.Popen(argv, env=kwargs.pop("env", self.env), stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT, start_new_session=True,
                                       preexec_fn=_die_with_parent, **kwargs)
        finally:
            output.close()
        self.processes.append(process)
        return process

    def _wait(self, what, condition, process, timeout=START_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while not condition():
            if process is not None and process.poll() is not None:
                raise DesktopFailed(f"{what}: it ended with code {process.returncode} "
                                    f"(see {self.path('logs')})")
            if time.monotonic() > deadline:
                raise DesktopFailed(f"{what}: not ready within {timeout} s (see {self.path('logs')})")
            time.sleep(0.1)

    def start(self):
        missing = missing_tools()
        if missing:
            raise DesktopFailed(f"missing Debian packages {missing} (run scripts/setup)")
        _prctl(36, 1)  # PR_SET_CHILD_SUBREAPER: orphans of the desktop's processes come here
        for sub in ("logs", "home", "runtime", "config/speech-dispatcher", "data", "cache", "orca", "bus"):
            os.makedirs(self.path(sub), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "AT_SPI", "SPEECHD", "WAYLAND", "SESSION_MANAGER"))}
        env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=self.path("runtime"),
                   XDG_CONFIG_HOME=self.path("config"), XDG_DATA_HOME=self.path("data"),
                   XDG_CACHE_HOME=self.path("cache"), TMPDIR=self.path("runtime"), LANG="C.UTF-8",
                   LC_ALL="C.UTF-8", GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0",
                   GTK_MODULES="gail:atk-bridge")
        self.env = env

        read_fd, write_fd = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.display_size,
                             "-nolisten", "tcp"], pass_fds=(write_fd,))
        os.close(write_fd)
        display = _read_line(read_fd, START_TIMEOUT_S)
        if not display:
            raise DesktopFailed(f"Xvfb did not start (see {self.path('logs')})")
        env["DISPLAY"] = f":{display}"

        with open(self.path("bus.conf"), "w") as f:
            f.write(BUS_CONFIG.format(folder=self.path("bus")))
        read_fd, write_fd = os.pipe()
        self._spawn("dbus", ["dbus-daemon", f"--config-file={self.path('bus.conf')}", "--nofork",
                             f"--print-address={write_fd}"], pass_fds=(write_fd,))
        os.close(write_fd)
        address = _read_line(read_fd, START_TIMEOUT_S)
        if not address:
            raise DesktopFailed(f"the D-Bus session bus did not start (see {self.path('logs')})")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._spawn("openbox", ["openbox", "--sm-disable"])
        launcher = self._spawn("atspi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self._wait("the accessibility bus", lambda: subprocess.call(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL) == 0, launcher)
        self._spawn("atspi-registry", ["/usr/libexec/at-spi2-registryd"])

        # speech-dispatcher's own settings: espeak-ng, sound to ALSA's null device.
        with open(self.path("config", "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('LogLevel 3\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                    'DefaultModule espeak-ng\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
        speechd_socket = self.path("runtime", "speechd.sock")
        env["SPEECHD_ADDRESS"] = f"unix_socket:{speechd_socket}"
        speech = self._spawn("speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method", "unix_socket",
            "--socket-path", speechd_socket, "--log-dir", self.path("logs"),
            "--pid-file", self.path("runtime", "speechd.pid")])
        self._wait("speech-dispatcher", lambda: os.path.exists(speechd_socket), speech)

        with open(self.path("orca", "user-settings.conf"), "w") as f:
            json.dump({"general": ORCA_SETTINGS, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": dict(ORCA_SETTINGS, profile=["Default", "default"])}}, f)
        orca_launcher(self.path("orca-launcher.py"))
        fifo = self.path("orca-debug.pipe")
        os.mkfifo(fifo, 0o600)
        self.log = SpeechLog(fifo, self.path("orca-debug.log"))
        orca = self._spawn("orca", ["/usr/bin/python3", self.path("orca-launcher.py"), shutil.which("orca"),
                                    "--user-prefs", self.path("orca"), f"--debug-file={fifo}"])
        self.hear(until=saying("Screen reader on"), most=START_TIMEOUT_S, process=orca)
        if not any("Screen reader on" in u for u in self.log.said()):
            raise DesktopFailed(f"Orca did not start (see {self.path('logs', 'orca.log')})")
        self._mark = len(self.log.utterances)
        return self

    def environment(self, **extra):
        """The environment of a program to be read: this desktop's display and bus, with extra."""
        env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
            env.pop(key, None)
        env.update(DISPLAY=self.env["DISPLAY"], DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"],
                   XDG_RUNTIME_DIR=self.env["XDG_RUNTIME_DIR"], QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra)
        return env

    def stop(self, keep_log=None):
        """Stops every process this desktop started and removes its folder; Orca's log is moved to
        the path keep_log first, when given. Returns the kept log's path, or None."""
        stop_processes(list(reversed(self.processes)))
        self.processes = []
        _reap()
        if self.log is not None and self.log.reading():
            self.log.end()
        kept = None
        if keep_log and os.path.exists(self.path("orca-debug.log")):
            os.makedirs(os.path.dirname(os.path.abspath(keep_log)), exist_ok=True)
            shutil.move(self.path("orca-debug.log"), keep_log)
            kept = keep_log
        shutil.rmtree(self.folder, ignore_errors=True)
        return kept

    # ---- keys and what was said

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=20)
        if result.returncode != 0:
            raise DesktopFailed(f"xdotool {' '.join(args)}: {result.stderr.decode(errors='replace').strip()}")

    def keys(self, *names, until=None, **waits):
        """Presses each key (xdotool's names: Tab, shift+Tab, Return, space, Down, KP_Add) and
        returns [(key, utterances)], what was said after each; until applies to the last key."""
        heard = []
        for i, name in enumerate(names):
            self.mark()
            self.xdotool("key", "--clearmodifiers", name)
            heard.append((name, self.hear(until=until if i == len(names) - 1 else None, **waits)))
        return heard

    def type_text(self, text, until=None, **waits):
        self.mark()
        self.xdotool("type", "--delay", "40", "--", text)
        return self.hear(until=until, **waits)

    def mark(self):
        """From here on is what the next hear() returns."""
        with self.log.changed:
            self._mark = len(self.log.utterances)

    def hear(self, until=None, quiet=0.6, least=0.3, most=8.0, process=None):
        """What Orca said since the mark (without its echo of keys), and the mark moves past it.

        Returns as soon as, at least `least` seconds after it was called, `until` (an expectation,
        see saying() and matching()) holds, or holds of nothing when None, and Orca's log has had no
        line for `quiet` seconds or no utterance for three times as long (a program whose animations
        keep the log busy); else after `most` seconds."""
        begin = time.monotonic()
        log = self.log
        with log.changed:
            while True:
                said = [t for t, e, _ in log.utterances[self._mark:] if not e]
                now = time.monotonic()
                if now - begin >= most or log.ended or (process is not None and process.poll() is not None):
                    break
                if until is None or until(said):
                    spoken = max([begin] + [w for _, e, w in log.utterances[self._mark:] if not e])
                    settled = now - begin >= least and (now - log.last_line >= quiet or now - spoken >= 3 * quiet)
                    if settled:
                        break
                    log.changed.wait(min(quiet, max(least - (now - begin), 0.05)))
                else:
                    log.changed.wait(max(min(most - (now - begin), 1.0), 0.05))
            self._mark = len(log.utterances)
        return said

    def transcript(self, echo=False):
        return self.log.said(0, echo) if self.log else []


def _read_line(fd, timeout):
    """A line from a pipe that a starting process writes its address to; '' when none came in time."""
    import select

    data = b""
    deadline = time.monotonic() + timeout
    try:
        while b"\n" not in data and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                break
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            data += chunk
    finally:
        os.close(fd)
    return data.decode().split("\n")[0].strip()


# --------------------------------------------------------------------------------------------
# Exploring: a desktop that serves keys and hearing through a socket in its folder


CONTROL = "control.sock"


def serve(desktop, on_stop=None):
    """Answers requests of the command line below until one says stop (or SIGINT/SIGTERM)."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(desktop.path(CONTROL))
    server.listen(4)
    server.settimeout(0.5)
    stopping = []
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda *_: stopping.append(1))
    stopped = []

    def stop():
        if not stopped:
            stopped.append(1)
            server.close()
            (on_stop or desktop.stop)()

    try:
        while not stopping:
            try:
                connection, _ = server.accept()
            except (socket.timeout, InterruptedError):
                continue
            with connection:
                connection.settimeout(None)
                request = json.loads(connection.makefile("r", encoding="utf-8").readline())
                if request.get("command") == "stop":
                    stop()  # before the answer, so that everything has gone when the client returns
                    connection.sendall(b"stopped\n")
                    break
                connection.sendall((_answer(desktop, request) + "\n").encode("utf-8"))
    finally:
        stop()


def _answer(desktop, request):
    waits = {k: request[k] for k in ("most", "quiet", "least") if request.get(k) is not None}
    until = matching(request["until"]) if request.get("until") else None
    command = request.get("command")
    try:
        if command == "keys":
            return "\n".join(f"[{key}] {' | '.join(said) or '(nothing spoken)'}"
                             for key, said in desktop.keys(*request["args"], until=until, **waits))
        if command == "type":
            said = desktop.type_text(request["args"][0], until=until, **waits)
            return f"[type] {' | '.join(said) or '(nothing spoken)'}"
        if command == "listen":
            said = desktop.hear(until=until, **waits)
            return f"[listen] {' | '.join(said) or '(nothing spoken)'}"
        if command == "transcript":
            return "\n".join(desktop.transcript(echo=request.get("echo", False)))
        return f"unknown command {command!r}"
    except DesktopFailed as e:
        return f"failed: {e}"


def main():
    import argparse

    parser = argparse.ArgumentParser(description="Talks to a desktop started with screen_reader_road.py --explore.")
    parser.add_argument("--dir", default=os.environ.get("ORAVEL_SCREEN_READER"),
                        help="its folder (default: $ORAVEL_SCREEN_READER)")
    parser.add_argument("command", choices=("keys", "type", "listen", "transcript", "stop"))
    parser.add_argument("args", nargs="*")
    parser.add_argument("--until", help="wait for an utterance matching this regular expression")
    parser.add_argument("--most", type=float, help="seconds to wait at most (8)")
    parser.add_argument("--quiet", type=float, help="seconds of a quiet log that end the wait (0.6)")
    parser.add_argument("--echo", action="store_true", help="transcript: with Orca's echo of keys")
    a = parser.parse_args()
    if not a.dir or not os.path.exists(os.path.join(a.dir, CONTROL)):
        parser.error("no desktop: give --dir or set ORAVEL_SCREEN_READER to the folder --explore printed")
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect(os.path.join(a.dir, CONTROL))
    request = {"command": a.command, "args": a.args, "until": a.until, "most": a.most, "quiet": a.quiet,
               "echo": a.echo}
    client.sendall((json.dumps(request) + "\n").encode("utf-8"))
    answer = b""
    while True:
        chunk = client.recv(65536)
        if not chunk:
            break
        answer += chunk
    print(answer.decode("utf-8").rstrip("\n"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
