#!/usr/bin/env python3
"""The broker configuration the package ships (packaging/examples), run by Debian's mosquitto.

Usage: BrokerExampleTest.py EXAMPLES_DIR WEB_DIR

The example is taken as it stands, with only its ports and file paths moved into a temporary
folder. The station's account writes the station's topics; the viewer's account reads them over
WebSockets on the web listener, which also serves the page's files, and its attempt to publish
is refused; a client without an account is refused.
"""
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from plant_run import Client, ExampleBroker, Programs, fail  # noqa: E402


def main(examples, web):
    programs = Programs(tempfile.mkdtemp(prefix="korvel-broker-"))
    broker = ExampleBroker(programs, examples, web, {"station": "s3cret", "viewer": "look"})
    try:
        broker.start()
        mqtt_port, web_port = broker.mqtt_port, broker.web_port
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
        while ("korvel/plant", "from the station") not in viewer.messages():
            if time.monotonic() > end:
                fail(f"the viewer did not read the station's message: {viewer.messages()}")
            time.sleep(0.05)
        if any("forged" in payload for _, payload in viewer.messages()):
            fail(f"a viewer's publication was taken: {viewer.messages()}")
        if station.messages():
            fail(f"the station's account read what it may only write: {station.messages()}")
        for client in (station, viewer, anonymous):
            client.stop()
        print("ok: the station writes, the viewer reads over WebSockets and is refused writing, "
              "no account no entry, the page's files served")
    finally:
        programs.close()


if __name__ == "__main__":
    main(*sys.argv[1:3])
