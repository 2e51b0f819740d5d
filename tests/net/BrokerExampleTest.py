#!/usr/bin/env python3
"""The broker configuration the package ships (packaging/examples), run by Debian's mosquitto.

Usage: BrokerExampleTest.py EXAMPLES_DIR WEB_DIR

The example is taken as it stands, with only its ports and file paths moved into a temporary
folder. The station's account writes the station's topics; the viewer's account reads them over
WebSockets on the web listener, which also serves the page's files, and its attempt to publish
is refused; a client without an account is refused.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

import paho.mqtt.client as mqtt


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fail(why):
    sys.exit(f"FAIL: {why}")


class Client:
    """A paho client that connects, and collects what it receives."""

    def __init__(self, port, user=None, password=None, websockets=False):
        self.received, self.connected, self.rc = [], threading.Event(), None
        self.acknowledged = threading.Event()
        self.c = mqtt.Client(transport="websockets" if websockets else "tcp")
        if user:
            self.c.username_pw_set(user, password)
        self.c.on_connect = self._on_connect
        self.c.on_message = lambda c, u, m: self.received.append((m.topic, m.payload.decode()))
        self.c.on_subscribe = lambda *a: self.acknowledged.set()
        self.c.on_publish = lambda *a: self.acknowledged.set()
        self.c.connect("127.0.0.1", port)
        self.c.loop_start()

    def _on_connect(self, client, userdata, flags, rc):
        self.rc = rc
        self.connected.set()

    def wait(self, event, what):
        if not event.wait(10):
            fail(f"no {what}")
        event.clear()

    def subscribe(self, topic):
        self.c.subscribe(topic, 1)
        self.wait(self.acknowledged, "subscription acknowledged")

    def publish(self, topic, payload):
        self.c.publish(topic, payload, 1)
        self.wait(self.acknowledged, "PUBACK")

    def stop(self):
        self.c.loop_stop()
        self.c.disconnect()


def main(examples, web):
    work = Path(tempfile.mkdtemp(prefix="korvel-broker-"))
    mqtt_port, web_port = free_port(), free_port()
    conf = (Path(examples) / "mosquitto-korvel.conf").read_text()
    conf = re.sub(r"^listener 1883$", f"listener {mqtt_port} 127.0.0.1", conf, flags=re.M)
    conf = re.sub(r"^listener 8080$", f"listener {web_port} 127.0.0.1", conf, flags=re.M)
    conf = re.sub(r"^password_file .*$", f"password_file {work}/korvel.passwd", conf, flags=re.M)
    conf = re.sub(r"^acl_file .*$", f"acl_file {examples}/korvel.acl", conf, flags=re.M)
    conf = re.sub(r"^http_dir .*$", f"http_dir {web}", conf, flags=re.M)
    if conf.count(str(work)) != 1 or f"listener {web_port}" not in conf:
        fail("the example's listeners or files were not where the test looks for them")
    # Started as root here, mosquitto would drop to its own user, who cannot read the test's
    # private folder; as the user who runs the test it stays who it is.
    if os.geteuid() == 0:
        conf = "user root\n" + conf
    (work / "korvel.conf").write_text(conf)
    passwords = work / "korvel.passwd"
    passwords.touch(mode=0o600)
    for account, password in (("station", "s3cret"), ("viewer", "look")):
        subprocess.run(["mosquitto_passwd", "-b", str(passwords), account, password], check=True)
    broker = subprocess.Popen(["mosquitto", "-c", str(work / "korvel.conf")],
                              stderr=subprocess.PIPE, text=True)
    try:
        end = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", mqtt_port), 1).close()
                break
            except OSError:
                if time.monotonic() > end or broker.poll() is not None:
                    fail(f"the broker did not start: {broker.stderr.read() if broker.poll() is not None else ''}")
                time.sleep(0.1)

        # The web listener serves the page's files.
        colours = urllib.request.urlopen(f"http://127.0.0.1:{web_port}/colours.json", timeout=10)
        if b"materials" not in colours.read():
            fail("the web listener did not serve web/colours.json")

        station = Client(mqtt_port, "station", "s3cret")
        viewer = Client(web_port, "viewer", "look", websockets=True)
        anonymous = Client(mqtt_port)
        for client, who in ((station, "station"), (viewer, "viewer"), (anonymous, "anonymous")):
            client.wait(client.connected, f"answer to the {who}'s connection")
        if station.rc != 0 or viewer.rc != 0:
            fail(f"the accounts were refused: station {station.rc}, viewer {viewer.rc}")
        if anonymous.rc == 0:
            fail("a client without an account was let in")

        viewer.subscribe("korvel/#")
        station.subscribe("korvel/#")  # the station may not read: it gets nothing
        viewer.publish("korvel/plant", "forged by the viewer")
        viewer.publish("elsewhere/x", "forged by the viewer")
        station.publish("korvel/plant", "from the station")
        end = time.monotonic() + 10
        while ("korvel/plant", "from the station") not in viewer.received:
            if time.monotonic() > end:
                fail(f"the viewer did not read the station's message: {viewer.received}")
            time.sleep(0.05)
        if any("forged" in payload for _, payload in viewer.received):
            fail(f"a viewer's publication was taken: {viewer.received}")
        if station.received:
            fail(f"the station's account read what it may only write: {station.received}")
        for client in (station, viewer, anonymous):
            client.stop()
        print("ok: the station writes, the viewer reads over WebSockets and is refused writing, "
              "no account no entry, the page's files served")
    finally:
        broker.terminate()
        broker.wait(10)


if __name__ == "__main__":
    main(*sys.argv[1:3])
