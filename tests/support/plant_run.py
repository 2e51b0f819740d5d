"""The programs the Python tests start and watch: the plant's broker as the package's example
configures it, the simulator, the station, a virtual display; and the waits they share.

Each program is started with its output kept in a file of the test's folder, and stopped by a
signal with a bounded wait (a kill only as the last resort) when the test ends, whatever the
test's outcome.
"""
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import paho.mqtt.client as mqtt


def fail(why):
    sys.exit(f"FAIL: {why}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition, seconds, step=0.05):
    """Waits until condition() is true; fails the test after `seconds`. Returns the seconds it
    took and condition()'s value."""
    start = time.monotonic()
    while True:
        value = condition()
        if value:
            return time.monotonic() - start, value
        if time.monotonic() - start > seconds:
            fail(f"no {what} within {seconds} s")
        time.sleep(step)


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        return True
    except OSError:
        return False


class Programs:
    """Every program a test started, stopped in reverse order at the end."""

    def __init__(self, work):
        self.work = Path(work)
        self.running = []

    def start(self, name, args, **kw):
        log = open(self.work / f"{name}.log", "w")
        kw.setdefault("stdout", log)
        kw.setdefault("stderr", log)
        p = subprocess.Popen(args, **kw)
        p.name, p.logfile = name, self.work / f"{name}.log"
        self.running.append(p)
        return p

    @staticmethod
    def stop(p, sig=signal.SIGTERM, grace=10):
        if p.poll() is None:
            p.send_signal(sig)
            try:
                p.wait(grace)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        return p.returncode

    def log(self, name):
        path = self.work / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def close(self):
        for p in reversed(self.running):
            self.stop(p)


class ExampleBroker:
    """Debian's mosquitto with the configuration the package ships (packaging/examples), taken
    as it stands: only its ports and file paths are moved into the test's folder. The station's
    account and the viewer's are made with the given passwords. Stopped and started again on
    the same ports."""

    def __init__(self, programs, examples, web, passwords):
        self.programs, self.process = programs, None
        work = programs.work
        self.mqtt_port, self.web_port = free_port(), free_port()
        conf = (Path(examples) / "mosquitto-korvel.conf").read_text()
        conf = re.sub(r"^listener 1883$", f"listener {self.mqtt_port} 127.0.0.1", conf, flags=re.M)
        conf = re.sub(r"^listener 8080$", f"listener {self.web_port} 127.0.0.1", conf, flags=re.M)
        conf = re.sub(r"^password_file .*$", f"password_file {work}/korvel.passwd", conf, flags=re.M)
        conf = re.sub(r"^acl_file .*$", f"acl_file {examples}/korvel.acl", conf, flags=re.M)
        conf = re.sub(r"^http_dir .*$", f"http_dir {web}", conf, flags=re.M)
        if conf.count(str(work)) != 1 or f"listener {self.web_port}" not in conf:
            fail("the example's listeners or files were not where the test looks for them")
        # Started as root here, mosquitto would drop to its own user, who cannot read the
        # test's private folder; as the user who runs the test it stays who it is.
        if os.geteuid() == 0:
            conf = "user root\n" + conf
        # What it did (connections, refusals) goes to its error output, kept in its log.
        conf += "\nlog_dest stderr\nlog_type all\n"
        self.conf = work / "korvel.conf"
        self.conf.write_text(conf)
        passwd = work / "korvel.passwd"
        passwd.touch(mode=0o600)
        for account, password in passwords.items():
            subprocess.run(["mosquitto_passwd", "-b", str(passwd), account, password], check=True)

    def start(self):
        self.process = self.programs.start("mosquitto", ["mosquitto", "-c", str(self.conf)])
        wait_for("broker listening", lambda: self.process.poll() is not None or (
            listening(self.mqtt_port) and listening(self.web_port)), 10)
        if self.process.poll() is not None:
            fail(f"the broker did not start: {self.programs.log('mosquitto')}")

    def stop(self):
        Programs.stop(self.process)

    def log(self):
        return self.programs.log("mosquitto")


class Client:
    """A paho client that connects, and collects what it receives (topic, payload text)."""

    def __init__(self, port, user=None, password=None, websockets=False, client_id=""):
        self.received, self.connected, self.rc = [], threading.Event(), None
        self.acknowledged = threading.Event()
        self.lock = threading.Lock()
        self.c = mqtt.Client(client_id=client_id, transport="websockets" if websockets else "tcp")
        if user:
            self.c.username_pw_set(user, password)
        self.c.on_connect = self._on_connect
        self.c.on_message = self._on_message
        self.c.on_subscribe = lambda *a: self.acknowledged.set()
        self.c.on_publish = lambda *a: self.acknowledged.set()
        self.c.connect("127.0.0.1", port)
        self.c.loop_start()

    def _on_connect(self, client, userdata, flags, rc):
        self.rc = rc
        self.connected.set()

    def _on_message(self, client, userdata, m):
        with self.lock:
            self.received.append((m.topic, m.payload.decode()))

    def messages(self):
        with self.lock:
            return list(self.received)

    def wait(self, event, what):
        if not event.wait(10):
            fail(f"no {what}")
        event.clear()

    def subscribe(self, topic):
        self.c.subscribe(topic, 1)
        self.wait(self.acknowledged, "subscription acknowledged")

    def publish(self, topic, payload, retain=False):
        self.c.publish(topic, payload, 1, retain)
        self.wait(self.acknowledged, "PUBACK")

    def stop(self):
        self.c.loop_stop()
        self.c.disconnect()


class Display:
    """A virtual X display of the test's own (Xvfb), for a station that takes keys."""

    def __init__(self, programs):
        read, write = os.pipe()
        self.process = programs.start("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0",
                                               "1280x1024x24", "-nolisten", "tcp"],
                                      pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            fail(f"Xvfb did not start: {programs.log('xvfb')}")
        self.name = f":{number}"

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=10)

    def window(self, pid):
        """The first visible window of process `pid` (waits up to 20 s for it)."""
        _, windows = wait_for(f"a window of process {pid}", lambda: self.xdotool(
            "search", "--onlyvisible", "--pid", str(pid)).stdout.split(), 20, step=0.2)
        return windows[0]

    def key(self, pid, key):
        """Gives the window of process `pid` the focus and presses `key` there, as the operator
        does."""
        w = self.window(pid)
        if self.xdotool("windowfocus", "--sync", w, "key", key).returncode != 0:
            fail(f"xdotool could not press {key}")

    def fill_screen(self, pid):
        """The window of process `pid` over the whole screen, as maximised (the display has no
        window manager to do it)."""
        w = self.window(pid)
        self.xdotool("windowmove", "--sync", w, "0", "0")
        self.xdotool("windowsize", "--sync", w, "1280", "1024")

    def click(self, pid, from_right, y):
        """A click in the window of process `pid`, `from_right` pixels from its right edge."""
        w = self.window(pid)
        shell = self.xdotool("getwindowgeometry", "--shell", w).stdout.split()
        width = int(next(v[6:] for v in shell if v.startswith("WIDTH=")))
        self.xdotool("mousemove", "--window", w, str(width - from_right), str(y), "click", "1")


class Simulator:
    """korvel-sim on a pseudo-terminal of its own; commands go to its standard input."""

    def __init__(self, programs, path, args):
        self.process = programs.start("simulator", [path, *args], stdout=subprocess.PIPE,
                                      stdin=subprocess.PIPE, text=True)
        self.device = self.process.stdout.readline().strip()
        if not self.device:
            fail(f"the simulator did not start: {programs.log('simulator')}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()


class Station:
    """The station on the simulator's line, with settings and records in the test's folder:
    offscreen, or on a display of the test's own."""

    def __init__(self, programs, path, device, ini="", display=None, name="station", args=()):
        work = programs.work / name
        (work / "config").mkdir(parents=True, exist_ok=True)
        if ini:
            settings = work / "config" / "korvel.ini"
            settings.write_text(ini)
            settings.chmod(0o600)
        env = dict(os.environ, XDG_CONFIG_HOME=str(work / "config"),
                   XDG_STATE_HOME=str(work / "state"))
        if display:
            env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        else:
            env.update(QT_QPA_PLATFORM="offscreen")
        self.records = work / "records"
        self.process = programs.start(name, [path, "--device", device, "--workdir",
                                             str(self.records), *args], env=env)
