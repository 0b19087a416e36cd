"""Reads what the sensor pictures need from the program's sensor table and English texts.

For each sensor id: its category and its default range's quantity and unit, as the table's own
rows give them (quenvar/acquisition/sensor_table.cpp), with string ids looked up in
resources/quenvar/strings/en.txt. Ids the table does not list are placeholders. A table this
reader cannot follow is an error, never a guess.
"""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = os.path.join(ROOT, "quenvar", "acquisition", "sensor_table.cpp")
STRINGS = os.path.join(ROOT, "resources", "quenvar", "strings", "en.txt")

SENSOR_IDS = range(1, 101)

_TEXT = r'(S\((\d+)\)|F\(L"((?:[^"\\]|\\.)*)"\))'
_SENSOR_ROW = re.compile(r"\{\s*(\d+),\s*" + _TEXT + r",\s*([01]),\s*([01]),\s*(\d)\s*\}")
_RANGE_ROW = re.compile(r"\{\s*(\d+),\s*" + _TEXT + r",\s*" + _TEXT + r",")


def _strings():
    table = {}
    with open(STRINGS, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            key, text = line.rstrip("\n").split("\t", 1)
            if key.isdigit():
                table[int(key)] = text.replace("\\ ", " ").strip()
    return table


def _block(source, name):
    start = source.find(name)
    if start < 0:
        raise ValueError("the sensor table has no " + name)
    end = source.find("};", start)
    return source[start:end]


def _text(match, first, strings):
    """(key, English text): the key is the string id, or the fixed text itself."""
    sid, fixed = match.group(first + 1), match.group(first + 2)
    if sid:
        return int(sid), strings.get(int(sid), "")
    return fixed, fixed


def read():
    """{id: {"category", "quantity", "quantity_text", "unit"}}; a placeholder maps to None."""
    with open(TABLE, encoding="utf-8") as f:
        source = f.read()
    strings = _strings()
    sensors = {}
    for m in _SENSOR_ROW.finditer(_block(source, "kSensors[]")):
        sensors[int(m.group(1))] = {"category": int(m.group(7))}
    for m in _RANGE_ROW.finditer(_block(source, "kRanges[]")):
        entry = sensors.get(int(m.group(1)))
        if entry is None:
            raise ValueError("a range of sensor %s, which the table does not list" % m.group(1))
        if "quantity" in entry:
            continue  # only the default range speaks for the sensor
        entry["quantity"], entry["quantity_text"] = _text(m, 2, strings)
        entry["unit"] = _text(m, 5, strings)[1]
    if len(sensors) < 50:
        raise ValueError("the sensor table's rows were not found (%d)" % len(sensors))
    for sid, entry in sensors.items():
        if "quantity" not in entry:
            raise ValueError("sensor %d has no range" % sid)
    return {sid: sensors.get(sid) for sid in SENSOR_IDS}
