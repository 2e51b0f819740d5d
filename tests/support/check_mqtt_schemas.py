#!/usr/bin/env python3
"""Validates captured MQTT messages against the station's JSON Schemas.

Usage: check_mqtt_schemas.py SCHEMA_DIR MESSAGES_FILE

MESSAGES_FILE holds one message per line: the topic, a tab, the payload. Each payload is
validated against SCHEMA_DIR/<last topic level>.schema.json (draft 2020-12). Prints every
message that fails, and one line per topic with its count; exits 1 when any message fails,
is not JSON or has no schema.
"""
import json
import sys
from collections import Counter
from pathlib import Path

import jsonschema


def main(schema_dir, messages_file):
    validators = {}
    for path in Path(schema_dir).glob("*.schema.json"):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[path.name[: -len(".schema.json")]] = jsonschema.Draft202012Validator(schema)
    failures = 0
    counts = Counter()
    lines = Path(messages_file).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        topic, _, payload = line.partition("\t")
        name = topic.rsplit("/", 1)[-1]
        counts[name] += 1
        validator = validators.get(name)
        if validator is None:
            print(f"{number}: {topic}: no schema for this topic")
            failures += 1
            continue
        try:
            message = json.loads(payload)
        except ValueError as e:
            print(f"{number}: {topic}: not JSON ({e}): {payload}")
            failures += 1
            continue
        for error in validator.iter_errors(message):
            where = "/".join(str(p) for p in error.absolute_path) or "(top)"
            print(f"{number}: {topic}: {where}: {error.message}")
            failures += 1
    for name, count in sorted(counts.items()):
        print(f"{name}: {count}")
    if not lines:
        print("no messages")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
