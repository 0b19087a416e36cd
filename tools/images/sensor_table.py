"""Reads what the sensor pictures need from the program's sensor table and English texts.

For each sensor id: its category, as the sensor catalogue gives it
(quenvar/acquisition/protocol/sensor_catalogue.h and .cpp), and its default range's quantity and
unit, as the table's own rows give them (quenvar/acquisition/sensor_table.cpp), with string ids
looked up in resources/quenvar/strings/en.txt. Ids the table does not list are placeholders. A
table this reader cannot follow is an error, never a guess.
"""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = os.path.join(ROOT, "quenvar", "acquisition", "sensor_table.cpp")
CATALOGUE = os.path.join(ROOT, "quenvar", "acquisition", "protocol", "sensor_catalogue")
STRINGS = os.path.join(ROOT, "resources", "quenvar", "strings", "en.txt")

SENSOR_IDS = range(1, 101)

_TEXT = r'(S\((\d+)\)|F\(L"((?:[^"\\]|\\.)*)"\))'
_SENSOR_ROW = re.compile(r"\{\s*(\d+),\s*" + _TEXT + r",\s*([01]),\s*([01])\s*\}")
_RANGE_ROW = re.compile(r"\{\s*(\d+),\s*" + _TEXT + r",\s*" + _TEXT + r",")
_ID = r"(\w+)"
_SHARED_ROW = re.compile(r"\{\s*" + _ID + r",\s*" + _ID + r"\s*\}")
# The catalogue's rows and the category each kind of row gives.
_KIND_ROWS = [
    (re.compile(r"\bKind\(\s*" + _ID + r",\s*" + _ID + r"\s*\)"), None),
    (re.compile(r"\bLightGate\(\s*" + _ID + r"\s*\)"), "kCategoryEvent"),
    (re.compile(r"\bSpecialExperiment\(\s*" + _ID + r"\s*\)"), "kCategorySpecial"),
    (re.compile(r"\bWaveform\(\s*" + _ID + r"\s*\)"), "kCategoryAnalog"),
    (re.compile(r"\{\s*" + _ID + r",\s*\{\s*" + _ID + r","), None),
]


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


def _number(names, token):
    """A number written out or as a name the catalogue's header gives a value."""
    if token.isdigit():
        return int(token)
    if token not in names:
        raise ValueError("the catalogue does not name " + token)
    return names[token]


def _categories():
    """{id: category} for the ids the catalogue sets apart; any other id is analog (0)."""
    with open(CATALOGUE + ".h", encoding="utf-8") as f:
        header = f.read()
    with open(CATALOGUE + ".cpp", encoding="utf-8") as f:
        rows = _block(f.read(), "kKinds[]")
    names = {m.group(1): int(m.group(2)) for m in re.finditer(r"\b(k\w+) = (\d+)[;,]", header)}
    categories = {}
    for pattern, category in _KIND_ROWS:
        for m in pattern.finditer(rows):
            categories[_number(names, m.group(1))] = _number(names, category or m.group(2))
    if len(categories) < 20:
        raise ValueError("the catalogue's rows were not found (%d)" % len(categories))
    return categories, names


def read():
    """{id: {"category", "quantity", "quantity_text", "unit"}}; a placeholder maps to None."""
    with open(TABLE, encoding="utf-8") as f:
        source = f.read()
    strings = _strings()
    categories, names = _categories()
    sensors = {}
    for m in _SENSOR_ROW.finditer(_block(source, "kSensors[]")):
        sid = int(m.group(1))
        sensors[sid] = {"category": categories.get(sid, 0)}
    ranges = {}
    for m in _RANGE_ROW.finditer(_block(source, "kRanges[]")):
        if int(m.group(1)) not in sensors:
            raise ValueError("a range of sensor %s, which the table does not list" % m.group(1))
        if int(m.group(1)) in ranges:
            continue  # only the default range speaks for the sensor
        quantity, quantity_text = _text(m, 2, strings)
        ranges[int(m.group(1))] = {"quantity": quantity, "quantity_text": quantity_text,
                                   "unit": _text(m, 5, strings)[1]}
    shared = {_number(names, m.group(1)): _number(names, m.group(2))
              for m in _SHARED_ROW.finditer(_block(source, "kSharedRanges[]"))}
    for sid, entry in sensors.items():
        entry.update(ranges.get(shared.get(sid, sid), {}))
    if len(sensors) < 50:
        raise ValueError("the sensor table's rows were not found (%d)" % len(sensors))
    for sid, entry in sensors.items():
        if "quantity" not in entry:
            raise ValueError("sensor %d has no range" % sid)
    return {sid: sensors.get(sid) for sid in SENSOR_IDS}
