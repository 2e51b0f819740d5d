#!/usr/bin/env python3
"""A historian bridge to copy: the station's doses and alarm transitions into an SQLite file.

    python3 historian.py --host broker.plant.local --prefix korvel plant.sqlite

It keeps a persistent session with the broker (clean session off, QoS 1), so what comes while
it is away waits at the broker. Delivery is at least once: a message can come twice, under the
same (run, seq); the primary key keeps the first. Needs python3-paho-mqtt (Debian 12: 1.6).
"""
import argparse
import json
import signal
import sqlite3
import sys

import paho.mqtt.client as mqtt

TABLES = """
CREATE TABLE IF NOT EXISTS dose (
    run TEXT, seq INTEGER, time TEXT, doser INTEGER, setpoint INTEGER, weight INTEGER,
    material INTEGER, mode TEXT, PRIMARY KEY (run, seq));
CREATE TABLE IF NOT EXISTS alarm (
    run TEXT, seq INTEGER, time TEXT, id TEXT, transition TEXT, state TEXT, text TEXT,
    PRIMARY KEY (run, seq));
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file", help="the SQLite file (made if missing)")
    parser.add_argument("--host", default="localhost")
    parser.add_argument("--port", type=int, default=1883)
    parser.add_argument("--prefix", default="korvel")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--client-id", default="korvel-historian")
    args = parser.parse_args()

    db = sqlite3.connect(args.file)
    db.executescript(TABLES)

    def on_connect(client, userdata, flags, rc):
        if rc != 0:
            print(f"refused: {mqtt.connack_string(rc)}", file=sys.stderr, flush=True)
            return
        client.subscribe([(f"{args.prefix}/dose", 1), (f"{args.prefix}/alarm", 1)])

    def on_subscribe(client, userdata, mid, granted_qos):
        print("subscribed", flush=True)

    def on_message(client, userdata, message):
        m = json.loads(message.payload)
        if m.get("schema") != 1:
            return  # a shape this bridge does not know
        if message.topic.endswith("/dose"):
            db.execute(
                "INSERT OR IGNORE INTO dose VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                (m["run"], m["seq"], m["time"], m["doser"], m["setpoint"], m["weight"],
                 m["material"], m["mode"]))
        else:
            db.execute(
                "INSERT OR IGNORE INTO alarm VALUES (?, ?, ?, ?, ?, ?, ?)",
                (m["run"], m["seq"], m["time"], m["id"], m["transition"], m["state"], m["text"]))
        db.commit()

    client = mqtt.Client(client_id=args.client_id, clean_session=False)
    if args.user:
        client.username_pw_set(args.user, args.password)
    client.on_connect = on_connect
    client.on_subscribe = on_subscribe
    client.on_message = on_message
    signal.signal(signal.SIGTERM, lambda *_: client.disconnect())
    signal.signal(signal.SIGINT, lambda *_: client.disconnect())
    client.connect_async(args.host, args.port)
    client.loop_forever(retry_first_connection=True)
    db.close()


if __name__ == "__main__":
    main()
