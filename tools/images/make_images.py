#!/usr/bin/env python3
"""Draws the programs' pictures and writes them below resources/<program>/images/.

Every picture is our own, drawn here in one flat style (one palette, round joins, 2-unit lines on
a 24-unit icon grid) at 1x and 2x ("name.png" and "name@2x.png"); command icons also at 16 pixels
("name_16.png", "name_16@2x.png"). The sensor pictures follow the sensor table (sensor_table.py
reads it) and write their symbols and units in a stroke font of our own (stroke_font.py), so no
system font can change a picture. The PNG files are committed; run this after changing a drawing
or the sensor table:

    python3 tools/images/make_images.py            # all
    python3 tools/images/make_images.py commands/  # those whose name starts so

Standard library only; the same drawing always gives the same bytes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # nothing left behind in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sensor_table  # noqa: E402
from raster import (Arc, Canvas, Circle, Ellipse, Path, Polygon, Ring, Rotated, RRect, Segment, Union,  # noqa: E402
                    cubic, sampled)
from stroke_font import label, label_extent, label_width  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources"))

# Palette
INK = "#34495E"
INK_SOFT = "#5D6D7E"
WHITE = "#FFFFFF"
BLUE = "#2F80ED"
BLUE_DARK = "#1F5FB8"
BLUE_LIGHT = "#CFE1FB"
BLUE_PALE = "#EAF2FE"
GREEN = "#27AE60"
GREEN_DARK = "#1E8C4D"
RED = "#E0464B"
AMBER = "#F2A93B"
AMBER_DARK = "#D4881C"
TEAL = "#16A3A6"
PURPLE = "#8E5CD9"
GREY = "#95A5B5"
GREY_LIGHT = "#DDE3EA"
EDGE = "#AEB9C5"
DEEP = "#1D4F91"


# --- shared pieces (24-unit grid) ------------------------------------------------------------

def page(c, x0=5, y0=2, x1=19, y1=22, fold=5, fill=WHITE, edge=INK, w=1.5):
    outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    c.draw(Polygon(outline), fill)
    c.draw(Polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), BLUE_LIGHT)
    c.draw(Path(outline, w, closed=True), edge)
    c.draw(Path([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], w), edge)


def badge(c, kind, colour, cx=18, cy=18, r=5.2):
    c.draw(Circle(cx, cy, r + 1.3), WHITE)
    c.draw(Circle(cx, cy, r), colour)
    a = r * 0.55
    if kind in ("plus", "minus"):
        c.draw(Segment(cx - a, cy, cx + a, cy, 1.8), WHITE)
    if kind == "plus":
        c.draw(Segment(cx, cy - a, cx, cy + a, 1.8), WHITE)
    elif kind == "check":
        c.draw(Path([(cx - a, cy + 0.2), (cx - a * 0.25, cy + a * 0.75), (cx + a, cy - a * 0.7)], 1.8), WHITE)
    elif kind == "cross":
        c.draw(Segment(cx - a * 0.8, cy - a * 0.8, cx + a * 0.8, cy + a * 0.8, 1.8), WHITE)
        c.draw(Segment(cx - a * 0.8, cy + a * 0.8, cx + a * 0.8, cy - a * 0.8, 1.8), WHITE)
    elif kind == "down":
        c.draw(Segment(cx, cy - a, cx, cy + a * 0.8, 1.8), WHITE)
        c.draw(Path([(cx - a * 0.8, cy + 0.1), (cx, cy + a * 0.9), (cx + a * 0.8, cy + 0.1)], 1.8), WHITE)
    elif kind == "out":
        c.draw(Segment(cx - a * 0.8, cy + a * 0.8, cx + a * 0.7, cy - a * 0.7, 1.8), WHITE)
        c.draw(Path([(cx - a * 0.3, cy - a * 0.8), (cx + a * 0.8, cy - a * 0.8), (cx + a * 0.8, cy + a * 0.3)], 1.8),
               WHITE)


def star(cx, cy, outer, inner, points=4, turn=0.0):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180.0 / points - 90)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return Polygon(pts)


def axes(c, x0=3.5, y0=3, x1=21, y1=19.5, w=1.8, colour=INK):
    c.draw(Path([(x0, y0), (x0, y1), (x1, y1)], w), colour)


def magnifier(c, cx=10, cy=10, r=6.3):
    c.draw(Circle(cx, cy, r), BLUE_PALE)
    c.draw(Ring(cx, cy, r, 2.2), INK)
    d = r * 0.72
    c.draw(Segment(cx + d + 0.6, cy + d + 0.6, 20.6, 20.6, 3.2), INK)


def probe(c, x=12, top=8.5, w=5, colour=TEAL):
    c.draw(RRect(x - w * 0.24, top, x + w * 0.24, top + 3.2, 0.6), INK_SOFT)
    c.draw(RRect(x - w / 2, top + 2.6, x + w / 2, top + 11.4, 1.5), colour)
    c.draw(Segment(x - w / 2 + 1.3, top + 5.4, x + w / 2 - 1.3, top + 5.4, 1.1), WHITE, 0.8)
    c.draw(Segment(x, top + 11.4, x, 22.8, 2), INK_SOFT)


def gauge(c, cx, cy, r, w, value=0.72, colour=TEAL, needle=INK):
    c.draw(Arc(cx, cy, r, 180, 360, w), colour)
    a = math.radians(180 + 180 * value)
    c.draw(Segment(cx, cy, cx + (r - w * 0.3) * math.cos(a), cy + (r - w * 0.3) * math.sin(a), w * 0.6), needle)
    c.draw(Circle(cx, cy, w * 0.62), needle)


def table(c, x0, y0, x1, y1, header=BLUE, line=GREY, edge=INK_SOFT, rows=3, cols=3, w=1.2, r=1.5):
    c.draw(RRect(x0, y0, x1, y1, r), WHITE)
    head = y0 + (y1 - y0) / (rows + 1)
    c.draw(RRect(x0, y0, x1, y1, r) & RRect(x0, y0, x1, head, 0), header)
    for i in range(1, rows):
        y = head + (y1 - head) * i / rows
        c.draw(Segment(x0, y, x1, y, w * 0.8), line)
    for j in range(1, cols):
        x = x0 + (x1 - x0) * j / cols
        c.draw(Segment(x, head, x, y1, w * 0.8), line)
    c.draw(RRect(x0, y0, x1, y1, r, w=w), edge)


def book(c, cx=12, top=5, bottom=19.5, half=9.5, fill=WHITE, edge=INK, lines=BLUE, w=1.5):
    left = [(cx - half, top), (cx - 0.6, top + 1.6), (cx - 0.6, bottom + 1.2), (cx - half, bottom)]
    right = [(cx + half, top), (cx + 0.6, top + 1.6), (cx + 0.6, bottom + 1.2), (cx + half, bottom)]
    for side in (left, right):
        c.draw(Polygon(side), fill)
        c.draw(Path(side, w, closed=True), edge)
    for i in range(3):
        y = top + 4.5 + i * 3.4
        c.draw(Segment(cx - half + 2.6, y, cx - 3.2, y + 0.55, 1.2), lines)
        c.draw(Segment(cx + 3.2, y + 0.55, cx + half - 2.6, y, 1.2), lines)


def cloud():
    return Union(Circle(8.2, 13.2, 4.3), Circle(13, 10.2, 5.4), Circle(17.6, 13.6, 3.8), RRect(3.9, 12.4, 21.4, 18.6, 3.1))


def wave(x0, x1, y, amp, cycles=1.0, n=40):
    return sampled(lambda x: y - amp * math.sin((x - x0) / (x1 - x0) * 2 * math.pi * cycles), x0, x1, n)


# --- command icons (24-unit grid) ------------------------------------------------------------

def icon_new(c):
    page(c)
    c.draw(Circle(17.5, 17.5, 6.2), WHITE)
    c.draw(star(17.5, 17.5, 5.6, 1.9), AMBER)


def icon_open(c):
    back = [(2.5, 5), (8.5, 5), (10.5, 7), (19.5, 7), (19.5, 18.5), (2.5, 18.5)]
    c.draw(Polygon(back, round=0.8), AMBER_DARK)
    c.draw(Polygon([(5.5, 10), (22, 10), (19, 19), (2.5, 19)], round=0.8), AMBER)


def icon_save(c):
    c.draw(RRect(3, 3, 21, 21, 2.5), BLUE)
    c.draw(RRect(7.2, 3, 16.2, 9.4, 0.8), BLUE_LIGHT)
    c.draw(RRect(12.6, 4.3, 14.6, 8.1, 0.4), BLUE_DARK)
    c.draw(RRect(6, 12.5, 18, 21, 1.2), WHITE)
    for y in (15.4, 18.1):
        c.draw(Segment(8.3, y, 15.7, y, 1.1), GREY)


def icon_online_files(c):
    c.draw(cloud(), BLUE)
    c.draw(Segment(12.6, 10.2, 12.6, 16.4, 2), WHITE)
    c.draw(Path([(9.8, 13.8), (12.6, 16.6), (15.4, 13.8)], 2), WHITE)


def icon_auto_detect(c):
    probe(c, top=10.5)
    c.draw(Arc(12, 10.5, 3.6, 225, 315, 1.8), BLUE)
    c.draw(Arc(12, 10.5, 7.2, 222, 318, 1.8), BLUE)


def gear_shape(cx=12, cy=12, body=7.0, hole=3.1, teeth=8, tw=3.4, tip=1.8):
    parts = [Circle(cx, cy, body)]
    for i in range(teeth):
        parts.append(Rotated(RRect(cx - tw / 2, cy - body - tip, cx + tw / 2, cy - body + 1.5, 0.8), i * 360.0 / teeth,
                             cx, cy))
    return Union(*parts) - Circle(cx, cy, hole)


def icon_options(c):
    c.draw(gear_shape(), INK_SOFT)


def icon_zero(c):
    c.draw(Ellipse(12, 12, 3.5, 5.6, w=2.2), INK)
    c.draw(Polygon([(2.2, 8.3), (7.2, 12), (2.2, 15.7)], round=0.5), BLUE)
    c.draw(Polygon([(21.8, 8.3), (16.8, 12), (21.8, 15.7)], round=0.5), BLUE)


def icon_calibrate(c):
    c.draw(RRect(2.5, 13, 21.5, 20.5, 1.5), AMBER)
    for i, x in enumerate((5.5, 8.5, 11.5, 14.5, 17.5)):
        c.draw(Segment(x, 13.2, x, 17.2 if i == 2 else 15.6, 1.2), INK)
    c.draw(Polygon([(8.3, 3.6), (15.7, 3.6), (12, 10)], round=0.6), BLUE)


def icon_start_collection(c):
    c.draw(Circle(12, 12, 10), GREEN)
    c.draw(Polygon([(9.8, 7.6), (16.8, 12), (9.8, 16.4)], round=0.8), WHITE)


def icon_stop_collection(c):
    c.draw(Circle(12, 12, 10), RED)
    c.draw(RRect(8, 8, 16, 16, 1.5), WHITE)


def icon_record_data(c):
    c.draw(Circle(12, 12, 10), BLUE)
    c.draw(Ring(12, 12, 5, 2), WHITE)
    c.draw(Circle(12, 12, 2), WHITE)


def icon_insert_graph(c):
    axes(c)
    c.draw(Path([(6, 16), (9.5, 10.5), (12.5, 13), (18, 5)], 2.2), BLUE)
    badge(c, "plus", GREEN)


def icon_insert_meter(c):
    gauge(c, 11, 14, 8, 3)
    badge(c, "plus", GREEN, cx=18.5, cy=18.5)


def icon_insert_table(c):
    table(c, 2.5, 3.5, 19.5, 19.5)
    badge(c, "plus", GREEN)


def icon_autoscale(c):
    for pts in ([(3, 8), (3, 3), (8, 3)], [(16, 3), (21, 3), (21, 8)], [(21, 16), (21, 21), (16, 21)],
                [(8, 21), (3, 21), (3, 16)]):
        c.draw(Path(pts, 1.8), INK)
    c.draw(Path(cubic((6, 18), (11, 18), (13, 6), (18, 6)), 2.2), BLUE)


def fit_line(x):
    return 19.3 - (x - 3) * 14.2 / 18


def fit_curve(x):
    return 19.5 - 0.048 * (x - 3) ** 2


def scatter(c, f, xs, spread):
    for i, x in enumerate(xs):
        c.draw(Circle(x, f(x) + (spread if i % 2 else -spread), 1.6), INK)


def icon_linear_fit(c):
    c.draw(Path(sampled(fit_line, 3, 21, 1), 2), BLUE)
    scatter(c, fit_line, (5, 8, 11, 14, 17.5), 1.9)


def icon_curve_fit(c):
    c.draw(Path(sampled(fit_curve, 3, 20.5), 2), PURPLE)
    scatter(c, fit_curve, (5, 8.5, 12, 15.5, 18.5), 1.9)


def icon_zoom_in(c):
    magnifier(c)
    c.draw(Segment(7, 10, 13, 10, 2), BLUE)
    c.draw(Segment(10, 7, 10, 13, 2), BLUE)


def icon_zoom_out(c):
    magnifier(c)
    c.draw(Segment(7, 10, 13, 10, 2), BLUE)


def bump(x):
    return 15.5 - 8 * math.exp(-((x - 11) / 5.0) ** 2)


def icon_integral(c):
    area = [(6, 19.5)] + sampled(bump, 6, 17, 20) + [(17, 19.5)]
    c.draw(Polygon(area), BLUE_LIGHT)
    c.draw(Path(sampled(bump, 4.5, 21, 30), 2), BLUE)
    axes(c)


def icon_statistics(c):
    c.draw(Path([(17.5, 4.5), (6.5, 4.5), (12.8, 12), (6.5, 19.5), (17.5, 19.5)], 2.4), PURPLE)


def icon_add_callout(c):
    c.draw(Union(RRect(3, 4, 21, 15.5, 3), Polygon([(7, 14), (7, 20.5), (12.5, 14)])), AMBER)
    c.draw(Segment(7, 8, 17, 8, 1.6), WHITE)
    c.draw(Segment(7, 11.5, 14, 11.5, 1.6), WHITE)


def curve_y(x):
    return 12 - 6 * math.sin((x - 3) / 18 * math.pi * 1.6)


def icon_examine(c):
    c.draw(Path(sampled(curve_y, 3, 21, 30), 2), BLUE)
    y = 3
    while y < 21:
        c.draw(Segment(13, y, 13, min(y + 2, 21), 1.4), RED)
        y += 3.5
    c.draw(Circle(13, curve_y(13), 2.8), WHITE)
    c.draw(Ring(13, curve_y(13), 2.2, 1.6), RED)


def icon_tangent(c):
    c.draw(Path(sampled(curve_y, 3, 21, 30), 2), BLUE)
    x0 = 11.5
    y0 = curve_y(x0)
    slope = (curve_y(x0 + 0.01) - y0) / 0.01
    n = math.hypot(1, slope)
    dx, dy = 7 / n, 7 * slope / n
    c.draw(Segment(x0 - dx, y0 - dy, x0 + dx, y0 + dy, 1.8), RED)
    c.draw(Circle(x0, y0, 2.2), RED)


def icon_export_picture(c):
    c.draw(RRect(2.5, 3.5, 18.5, 17.5, 1.5), WHITE)
    frame = RRect(2.5, 3.5, 18.5, 17.5, 1.5)
    c.draw(Circle(7, 7.8, 1.8), AMBER)
    c.draw(Polygon([(3, 17.5), (8, 10.5), (11, 14), (13.5, 11.5), (18.5, 17.5)]) & frame, GREEN)
    c.draw(RRect(2.5, 3.5, 18.5, 17.5, 1.5, w=1.4), INK_SOFT)
    badge(c, "out", BLUE, cx=18, cy=18)


def icon_show_guide(c):
    book(c)


def mini_chart(c):
    c.draw(Path([(8, 17), (10.5, 13), (12.5, 14.5), (16, 9.5)], 1.6), BLUE)


def icon_add_page(c):
    page(c)
    mini_chart(c)
    badge(c, "plus", GREEN)


def icon_delete_page(c):
    page(c)
    mini_chart(c)
    badge(c, "minus", RED)


def icon_replay(c):
    c.draw(Arc(12, 12, 8.2, -60, 220, 2.2), BLUE)
    a = math.radians(-60)
    ex, ey = 12 + 8.2 * math.cos(a), 12 + 8.2 * math.sin(a)
    c.draw(Polygon([(ex - 3.4, ey - 1.6), (ex + 3.2, ey - 2.6), (ex + 0.6, ey + 3.6)], round=0.4), BLUE)
    c.draw(Polygon([(10, 8.6), (15.4, 12), (10, 15.4)], round=0.6), GREEN)


def icon_auto_arrange(c):
    for (x, y), col in zip(((3, 3), (13, 3), (3, 13), (13, 13)), (BLUE, BLUE_LIGHT, BLUE_LIGHT, BLUE)):
        c.draw(RRect(x, y, x + 8, y + 8, 1.6), col)


COMMANDS = {
    "new": icon_new, "open": icon_open, "save": icon_save, "online_files": icon_online_files,
    "auto_detect": icon_auto_detect, "options": icon_options, "zero": icon_zero, "calibrate": icon_calibrate,
    "start_collection": icon_start_collection, "stop_collection": icon_stop_collection,
    "record_data": icon_record_data, "insert_graph": icon_insert_graph, "insert_meter": icon_insert_meter,
    "insert_table": icon_insert_table, "autoscale": icon_autoscale, "linear_fit": icon_linear_fit,
    "curve_fit": icon_curve_fit, "zoom_in": icon_zoom_in, "zoom_out": icon_zoom_out, "integral": icon_integral,
    "statistics": icon_statistics, "add_callout": icon_add_callout, "examine": icon_examine,
    "tangent": icon_tangent, "export_picture": icon_export_picture, "show_guide": icon_show_guide,
    "add_page": icon_add_page, "delete_page": icon_delete_page, "replay": icon_replay,
    "auto_arrange": icon_auto_arrange,
}


# --- sensor buttons (16-unit grid) -----------------------------------------------------------

def sensor_probe(c):
    c.draw(RRect(6.7, 1.2, 9.3, 5, 0.6), INK_SOFT)
    c.draw(RRect(4.8, 4.2, 11.2, 12, 1.6), TEAL)
    c.draw(Segment(6.4, 7, 9.6, 7, 1.1), WHITE, 0.8)
    c.draw(Segment(8, 12, 8, 15.2, 1.8), INK_SOFT)


def sensor_time(c):
    c.draw(Circle(8, 8, 6.6), WHITE)
    c.draw(Ring(8, 8, 6, 1.5), INK)
    c.draw(Segment(8, 8, 8, 4.2, 1.4), INK)
    c.draw(Segment(8, 8, 10.8, 9.7, 1.4), BLUE)


def sensor_time_diff(c):
    c.draw(RRect(2, 3, 4.8, 13.5, 1), INK_SOFT)
    c.draw(RRect(11.2, 3, 14, 13.5, 1), INK_SOFT)
    c.draw(Segment(1.5, 14, 14.5, 14, 1.6), INK_SOFT)
    for x in (5.6, 8.4):
        c.draw(Segment(x, 7, x + 1.6, 7, 1.3), RED)


def sensor_add(c):
    c.place(dx=-1.5)
    sensor_probe(c)
    c.place()
    c.draw(Circle(12, 4.6, 4.4), WHITE)
    c.draw(Circle(12, 4.6, 3.5), GREEN)
    c.draw(Segment(10.2, 4.6, 13.8, 4.6, 1.3), WHITE)
    c.draw(Segment(12, 2.8, 12, 6.4, 1.3), WHITE)


SENSORS = {"sensor": sensor_probe, "time": sensor_time, "time_diff": sensor_time_diff, "add_sensor": sensor_add}


# --- sensor pictures of the sensor selection page (48-pixel grid), one per sensor id ----------
#
# Each sensor shows its default range's quantity as a symbol and its unit, white on its category's
# shape. The quantities and units come from the sensor table (sensor_table.py); these tables only
# say how each quantity is written as a symbol and each unit typeset. Placeholders show "?".

SYMBOLS = {  # quantity (string id or fixed text) -> symbol markup
    485: "I", 491: "U", 496: "T", 501: "p", 508: "F", 512: "m", 516: "x", 519: "a", 522: "L", 526: "E",
    529: "B", 532: "pH", 534: "EC", 539: "S", 542: "DO", 545: "Turb", 548: "T", 555: "HR", 557: "EKG",
    559: "ORP", 561: "θ", 564: "O_2", 567: "Cl_2", 569: "H_2", 571: "CO", 573: "SO_2", 575: "NO", 577: "NH_3",
    579: "CH_4", 581: "C_2H_5OH", 583: "Cl^-", 586: "Na^+", 588: "NH_4^+", 590: "t", 592: "N", 604: "Δt",
    607: "RH", 609: "I", 611: "A", 614: "f", 616: "CO_2", 618: "SpO_2", 620: "xy", 626: "NO_3^-", 709: "Q",
    624: "CO_2", 712: "H_2S", 366: "ES", 368: "UV", 371: "osc", 376: "NO_2", 378: "K^+", 718: "Wthr",
    720: "Env", 715: "T", "PM2.5": "PM_{2.5}", 380: "U_{NO}", 382: "U_{NC}", "硫化物含量": "S^2-", 723: "DO",
    "Brennow": "B", 373: "R",
}

UNITS = {  # the table's unit text -> how a picture writes it
    "uA": "µA", "ºC": "°C", "º": "°", "ohm": "Ω", "mw/m^2": "mW/m^2", "ug/m3": "µg/m^3", "Becquerel": "Bq",
    "512pixel(64mm)": "px", "Drops": "drops",
}

# Category -> (colour, shape, room for the symbol and for the unit); see sensor_shape.
CATEGORY_LOOK = {0: (BLUE_DARK, "tile", 34, 36), 1: (GREEN_DARK, "chip", 31, 31), 2: (PURPLE, "hexagon", 32, 27),
                 3: (TEAL, "disc", 32, 30), 4: (RED, "octagon", 32, 28), 5: (INK_SOFT, "pill", 34, 34)}


def regular(cx, cy, r, n, turn):
    return [(cx + r * math.cos(math.radians(turn + 360.0 * i / n)), cy + r * math.sin(math.radians(turn + 360.0 * i / n)))
            for i in range(n)]


def sensor_shape(c, kind, colour):
    if kind == "tile":
        c.draw(RRect(2, 2, 46, 46, 9), colour)
    elif kind == "chip":
        for y in (12, 20, 28, 36):
            c.draw(RRect(1, y - 1.5, 47, y + 1.5, 1.2), colour)
        c.draw(RRect(4.5, 3, 43.5, 45, 4), colour)
    elif kind == "hexagon":
        c.draw(Polygon(regular(24, 24, 22, 6, 0), round=2.2), colour)
    elif kind == "disc":
        c.draw(Circle(24, 24, 22.5), colour)
    elif kind == "octagon":
        c.draw(Polygon(regular(24, 24, 22.6, 8, 22.5), round=1.6), colour)
    elif kind == "pill":
        c.draw(RRect(1.5, 5, 46.5, 43, 19), colour)


SYMBOL_WEIGHT = 0.17  # stroke width over cap height
UNIT_WEIGHT = 0.18


def fitted(markup, cap, room, least, weight):
    """The cap height at which `markup` fits `room` wide, not below `least`."""
    return max(least, min(cap, cap * room / max(0.01, label_width(markup, cap, weight))))


def write(c, markup, baseline, cap, weight, colour=WHITE):
    x = 24 - label_width(markup, cap, weight) / 2
    for stroke in label(markup, x, baseline, cap, weight):
        c.draw(stroke, colour)


def sensor_picture(entry):
    """The symbol above the unit, as one block centred on the shape."""
    def draw(c):
        if entry is None:
            c.draw(RRect(2, 2, 46, 46, 9), GREY)
            write(c, "?", 31.5, 16, SYMBOL_WEIGHT)
            return
        colour, shape, symbol_room, unit_room = CATEGORY_LOOK[entry["category"]]
        sensor_shape(c, shape, colour)
        symbol = SYMBOLS[entry["quantity"]]
        unit = UNITS.get(entry["unit"], entry["unit"])
        cap = fitted(symbol, 15 if unit else 17, symbol_room, 8, SYMBOL_WEIGHT)
        top, bottom = label_extent(symbol, cap, SYMBOL_WEIGHT)
        if not unit:
            write(c, symbol, 24 - (top + bottom) / 2, cap, SYMBOL_WEIGHT)
            return
        unit_cap = fitted(unit, 8.5, unit_room, 6, UNIT_WEIGHT)
        # The unit's capitals (not its descenders) set its height, so units align from picture to picture.
        unit_top = -unit_cap - unit_cap * UNIT_WEIGHT / 2
        gap = 3.0
        height = (bottom - top) + gap - unit_top
        baseline = 24 - height / 2 - top
        write(c, symbol, baseline, cap, SYMBOL_WEIGHT)
        write(c, unit, baseline + bottom + gap - unit_top, unit_cap, UNIT_WEIGHT)
    return draw


# --- options dialog and resource-server dialog (24-unit grid) --------------------------------

def option_sensors(c):
    icon_auto_detect(c)


def option_collection(c):
    c.draw(Circle(12, 13, 9), WHITE)
    c.draw(Ring(12, 13, 8.2, 2), INK)
    c.draw(RRect(10, 1.8, 14, 4.4, 0.8), INK)
    c.draw(Segment(12, 13, 12, 7.5, 1.8), INK)
    c.draw(Polygon([(10.2, 10.4), (16, 13.2), (10.2, 16)], round=0.4), GREEN)


def option_data_browser(c):
    table(c, 2, 3, 17.5, 17.5)
    c.draw(Circle(15.5, 15.5, 4.2), BLUE_PALE)
    c.draw(Ring(15.5, 15.5, 4.2, 1.8), INK)
    c.draw(Segment(18.6, 18.6, 21.6, 21.6, 2.6), INK)


OPTIONS = {"sensors": option_sensors, "collection": option_collection, "data_browser": option_data_browser}


def file_remote(c):
    page(c, x0=4, x1=18, edge=INK_SOFT)
    badge(c, "down", BLUE)


def file_local(c):
    page(c, x0=4, x1=18, edge=INK_SOFT)
    c.draw(Path([(7, 10), (15, 10)], 1.2), GREY)
    c.draw(Path([(7, 13), (13, 13)], 1.2), GREY)
    badge(c, "check", GREEN)


def course_closed(c):
    c.draw(RRect(5, 2.5, 19.5, 21.5, 1.6), BLUE)
    c.draw(RRect(5, 2.5, 8, 21.5, 1.2), BLUE_DARK)
    c.draw(RRect(10, 6, 17, 9.5, 0.8), WHITE)


def course_open(c):
    book(c, top=4.5, bottom=19)


def server(c, body, led, glow=None):
    c.draw(RRect(6, 2.5, 18, 21.5, 2), body)
    for y in (6.5, 10):
        c.draw(Segment(9, y, 15, y, 1.4), WHITE, 0.85)
    c.draw(Circle(12, 16.8, 2.1), led)
    if glow:
        c.draw(Ring(12, 16.8, 3.4, 0.9), glow)


FILECLIENT = {
    "file": (48, file_remote), "file_downloaded": (48, file_local), "course": (32, course_closed),
    "course_open": (32, course_open),
    "server_offline": (32, lambda c: server(c, GREY, RED)),
    "server_online": (32, lambda c: server(c, BLUE, "#3DDC84", GREEN)),
}


# --- program icons ---------------------------------------------------------------------------

def app_quenvar(c):
    c.draw(RRect(1, 1, 23, 23, 5), BLUE)
    for x in (8, 16):
        c.draw(Segment(x, 4, x, 20, 0.8), WHITE, 0.25)
    c.draw(Segment(4, 12, 20, 12, 0.8), WHITE, 0.25)
    c.draw(Path(wave(4, 20, 12, 5.2), 2.2), WHITE)
    for x in (6, 12, 18):
        y = 12 - 5.2 * math.sin((x - 4) / 16 * 2 * math.pi)
        c.draw(Circle(x, y, 1.9), AMBER)


def app_pellune(c):
    c.draw(RRect(1, 1, 23, 23, 5), TEAL)
    book(c, top=6, bottom=18, half=8.2, fill=WHITE, edge=WHITE, lines=TEAL, w=1.2)


def app_dravik(c):
    c.draw(RRect(1, 1, 23, 23, 5), AMBER_DARK)
    c.draw(Polygon([(13.5, 3.5), (6.5, 13.5), (11.5, 13.5), (10, 20.5), (17.5, 10), (12.5, 10)], round=0.4), WHITE)


# --- page bar (pixel grid) -------------------------------------------------------------------

SLICE_W = 44
PAGE_H = 38
SMALL_H = 22

TILE = {  # fill, edge, fold per state: normal, hover, pressed, disabled (the page on show)
    0: (WHITE, EDGE, GREY_LIGHT),
    1: (BLUE_PALE, BLUE, BLUE_LIGHT),
    2: (BLUE_LIGHT, BLUE_DARK, "#A9C8F5"),
    3: (BLUE, BLUE_DARK, "#8DB6F3"),
}


def tile(c, state, ox):
    fill, edge, fold = TILE[state]
    x0, y0, x1, y1, f = ox + 3.5, 2.5, ox + 37.5, 35.5, 8
    outline = [(x0 + 3, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1 - 3), (x1 - 3, y1), (x0 + 3, y1), (x0, y1 - 3),
               (x0, y0 + 3)]
    c.draw(Polygon(outline, round=0.5), fill)
    c.draw(Polygon([(x1 - f, y0), (x1 - f, y0 + f), (x1, y0 + f)], round=0.3), fold)
    c.draw(Path(outline, 1.2, closed=True), edge)
    c.draw(Path([(x1 - f, y0), (x1 - f, y0 + f), (x1, y0 + f)], 1.0), edge)


def pagebar_page(c):
    for state in range(4):
        tile(c, state, state * SLICE_W)


def pagebar_guidance(c):
    for state in range(4):
        ox = state * SLICE_W
        tile(c, state, ox)
        on = state == 3
        c.place(ox + 9.8, 8.5, 0.85)
        book(c, fill=BLUE if on else WHITE, edge=WHITE if on else INK, lines=WHITE if on else BLUE, w=1.6)
        c.place()


PILL = {  # fill, edge per state, then the sign's colour when enabled and disabled
    "add": ([(WHITE, EDGE), ("#EAF7EF", GREEN), ("#CDEFD9", GREEN_DARK), ("#EEF1F4", "#D0D7DE")], GREEN),
    "delete": ([(WHITE, EDGE), ("#FDECEC", RED), ("#F8CFD0", "#B8353A"), ("#EEF1F4", "#D0D7DE")], RED),
}


def pagebar_pill(kind):
    def draw(c):
        looks, sign = PILL[kind]
        for state, (fill, edge) in enumerate(looks):
            ox = state * SLICE_W
            c.draw(RRect(ox + 3.5, 2.5, ox + 37.5, 19.5, 6), fill)
            c.draw(RRect(ox + 3.5, 2.5, ox + 37.5, 19.5, 6, w=1.2), edge)
            colour = "#B8C2CC" if state == 3 else sign
            c.draw(Segment(ox + 15, 11, ox + 26, 11, 2.4), colour)
            if kind == "add":
                c.draw(Segment(ox + 20.5, 5.5, ox + 20.5, 16.5, 2.4), colour)
    return draw


def pagebar_background(c):
    c.draw(RRect(0, 0, 48, 32), "#E9EEF3")
    c.draw(RRect(47, 0, 48, 32), "#C5CED8")


# --- Add Page pictures (pixel grid, 100 x 75) ------------------------------------------------

def pane_frame(c, r, fill=WHITE):
    x0, y0, x1, y1 = r
    c.draw(RRect(x0, y0, x1, y1, 2.5), fill)
    c.draw(RRect(x0, y0, x1, y1, 2.5, w=1), EDGE)


def graph_pane(c, r):
    x0, y0, x1, y1 = r
    pane_frame(c, r, "#F6F9FE")
    w, h = x1 - x0, y1 - y0
    ax, ay, bx, by = x0 + 6, y0 + 5, x1 - 5, y1 - 6
    c.draw(Path([(ax, ay), (ax, by), (bx, by)], 1.4), INK_SOFT)
    curve = sampled(lambda x: by - (by - ay) * (0.15 + 0.7 * (0.5 - 0.5 * math.cos((x - ax) / (bx - ax) * math.pi * 1.3))),
                    ax + 2, bx - 1, 30)
    c.draw(Path(curve, max(1.6, min(w, h) / 22)), BLUE)


def table_pane(c, r):
    x0, y0, x1, y1 = r
    rows = max(3, int((y1 - y0) / 8))
    cols = 2 if x1 - x0 < 45 else 3
    table(c, x0, y0, x1, y1, header=BLUE, line=GREY_LIGHT, edge=EDGE, rows=rows, cols=cols, w=1, r=2.5)


def meter_pane(c, r):
    x0, y0, x1, y1 = r
    pane_frame(c, r, "#F6F9FE")
    w, h = x1 - x0, y1 - y0
    radius = min(w / 2 - 5, h - 9)
    gauge(c, (x0 + x1) / 2, y0 + (h + radius) / 2 + 1.5, radius, max(2.5, radius / 4.5))


def layout(panes):
    def draw(c):
        pane_frame(c, (2, 2, 98, 73), WHITE)
        for kind, r in panes:
            kind(c, r)
    return draw


def copy_page(c):
    c.draw(RRect(18, 2, 98, 58, 3), "#E4EAF1")
    c.draw(RRect(18, 2, 98, 58, 3, w=1), EDGE)
    c.draw(RRect(2, 14, 82, 73, 3), WHITE)
    c.draw(RRect(2, 14, 82, 73, 3, w=1), EDGE)
    table_pane(c, (7, 19, 30, 50))
    meter_pane(c, (7, 53, 30, 68))
    graph_pane(c, (33, 19, 77, 68))
    c.draw(Circle(84, 59, 12.5), WHITE)
    c.draw(Circle(84, 59, 11), GREEN)
    c.draw(Segment(78, 59, 90, 59, 3), WHITE)
    c.draw(Segment(84, 53, 84, 65, 3), WHITE)


ADD_PAGE = {
    "copy_page": copy_page,
    "table_meter_graph": layout([(table_pane, (7, 7, 38, 47)), (meter_pane, (7, 51, 38, 68)),
                                 (graph_pane, (42, 7, 93, 68))]),
    "table_meter": layout([(table_pane, (7, 7, 48, 68)), (meter_pane, (52, 7, 93, 68))]),
    "graph": layout([(graph_pane, (7, 7, 93, 68))]),
    "table": layout([(table_pane, (7, 7, 93, 68))]),
    "meter": layout([(meter_pane, (7, 7, 93, 68))]),
}


# --- splash and About picture (pixel grid, 400 x 240) ----------------------------------------

def letters(x, base, stroke):
    """"Quenvar" in a geometric stroke face: x-height 30, capital 42, at (x, baseline)."""
    h = stroke / 2.0
    R = 12
    top = base - 30 + h
    bottom = base - h
    mid = base - 15
    parts = []
    # Q
    parts += [Ring(x + 21, base - 21, 21 - h, stroke), Segment(x + 28, base - 8, x + 40, base + 3, stroke)]
    x += 50
    # u
    L = x + h
    parts += [Segment(L, top, L, mid, stroke), Arc(L + R, mid, R, 0, 180, stroke),
              Segment(L + 2 * R, top, L + 2 * R, bottom, stroke)]
    x += 2 * R + stroke + 8
    # e
    L = x + h
    parts += [Arc(L + R, mid, R, 40, 360, stroke), Segment(L, mid, L + 2 * R, mid, stroke)]
    x += 2 * R + stroke + 8
    # n
    L = x + h
    parts += [Segment(L, top, L, bottom, stroke), Arc(L + R, mid, R, 180, 360, stroke),
              Segment(L + 2 * R, mid, L + 2 * R, bottom, stroke)]
    x += 2 * R + stroke + 7
    # v
    L = x + h
    parts += [Path([(L - 1, top), (L + R, bottom), (L + 2 * R + 1, top)], stroke)]
    x += 2 * R + stroke + 7
    # a
    L = x + h
    parts += [Ring(L + R, mid, R, stroke), Segment(L + 2 * R, top, L + 2 * R, bottom, stroke)]
    x += 2 * R + stroke + 8
    # r
    L = x + h
    parts += [Segment(L, top, L, bottom, stroke), Arc(L + R, mid, R, 180, 290, stroke)]
    return parts


def splash(c):
    c.fill(DEEP)
    for x in range(180, 381, 40):
        c.draw(Segment(x, 24, x, 204, 1), WHITE, 0.08)
    for y in range(24, 205, 36):
        c.draw(Segment(180, y, 380, y, 1), WHITE, 0.08)
    f = lambda x: 80 - 44 * math.sin((x - 150) / 230 * 2 * math.pi) * math.exp(-(x - 150) / 420)
    c.draw(Path(sampled(f, 150, 382, 80), 3.5), "#7FC8F8")
    for x in range(170, 381, 30):
        c.draw(Circle(x, f(x), 4.2), AMBER)
    c.draw(RRect(0, 196, 400, 240), "#173F75")
    for part in letters(26, 158, 7):
        c.draw(part, WHITE)
    c.draw(Segment(28, 180, 120, 180, 3.5), AMBER)


# --- Dravik's pictures (pixel grid, 128 x 128) -----------------------------------------------

def power_supply(c, on):
    body = "#3A4A5C" if on else "#7B8A99"
    c.draw(RRect(10, 34, 118, 104, 10), body)
    c.draw(RRect(10, 96, 118, 104, 0) & RRect(10, 34, 118, 104, 10), "#2C3A48" if on else "#6B7886")
    c.draw(RRect(20, 44, 78, 74, 5), "#12332A" if on else "#4A5560")
    if on:
        for i, w in enumerate((34, 26)):
            c.draw(RRect(27, 50 + i * 11, 27 + w, 56 + i * 11, 2), "#4BE38F")
    c.draw(Circle(98, 56, 10), GREY_LIGHT)
    c.draw(Segment(98, 56, 104, 50, 2.5), INK)
    c.draw(Circle(90, 86, 6.5), RED if on else "#C9A3A5")
    c.draw(Circle(108, 86, 6.5), "#1C252E" if on else "#59636D")
    c.draw(Circle(24, 86, 4), "#4BE38F" if on else "#59636D")


def dravik_connected(c):
    c.draw(Path([(64, 0), (64, 14)], 6), INK_SOFT)
    c.draw(RRect(55, 14, 73, 34, 3), INK)
    power_supply(c, True)
    c.draw(Circle(104, 110, 15), WHITE)
    c.draw(Circle(104, 110, 13), GREEN)
    c.draw(Path([(97, 110), (102, 115), (111, 104)], 3.4), WHITE)


def dravik_disconnected(c):
    c.draw(Path([(64, 0), (64, 6)], 6), "#A7B3BF")
    c.draw(RRect(55, 6, 73, 20, 3), "#A7B3BF")
    c.draw(RRect(57, 26, 71, 34, 2), "#A7B3BF")
    power_supply(c, False)
    c.draw(Circle(104, 110, 15), WHITE)
    c.draw(Circle(104, 110, 13), RED)
    c.draw(Segment(98.5, 104.5, 109.5, 115.5, 3.4), WHITE)
    c.draw(Segment(98.5, 115.5, 109.5, 104.5, 3.4), WHITE)


# --- output ----------------------------------------------------------------------------------

def picture(name, w, h, draw, grid=None):
    """`draw` on a w x h picture (made on a grid x grid design, scaled), at 1x and 2x."""
    out = []
    for scale, suffix in ((1, ""), (2, "@2x")):
        c = Canvas(w, h, scale)
        if grid:
            c.place(k=w / grid)
        draw(c)
        out.append((name + suffix + ".png", c.png()))
    return out


def jobs():
    for name, draw in COMMANDS.items():
        yield "quenvar/images/commands/" + name, 24, 24, draw, 24
        yield "quenvar/images/commands/" + name + "_16", 16, 16, draw, 24
    for name, draw in SENSORS.items():
        yield "quenvar/images/sensor/" + name, 16, 16, draw, 16
    for sid, entry in sensor_table.read().items():
        yield "quenvar/images/sensorlist/sensor_%d" % sid, 48, 48, sensor_picture(entry), None
    for name, draw in OPTIONS.items():
        yield "quenvar/images/options/" + name, 32, 32, draw, 24
    for name, (size, draw) in FILECLIENT.items():
        yield "quenvar/images/fileclient/" + name, size, size, draw, 24
    yield "quenvar/images/pagebar/background", 48, 32, pagebar_background, None
    yield "quenvar/images/pagebar/page", 4 * SLICE_W, PAGE_H, pagebar_page, None
    yield "quenvar/images/pagebar/guidance", 4 * SLICE_W, PAGE_H, pagebar_guidance, None
    yield "quenvar/images/pagebar/add", 4 * SLICE_W, SMALL_H, pagebar_pill("add"), None
    yield "quenvar/images/pagebar/delete", 4 * SLICE_W, SMALL_H, pagebar_pill("delete"), None
    for name, draw in ADD_PAGE.items():
        yield "quenvar/images/addpage/" + name, 100, 75, draw, None
    yield "quenvar/images/splash", 400, 240, splash, None
    for program, draw in (("quenvar", app_quenvar), ("pellune", app_pellune), ("dravik", app_dravik)):
        yield program + "/images/icon", 32, 32, draw, 24
        yield program + "/images/icon_16", 16, 16, draw, 24
    yield "dravik/images/connected", 128, 128, dravik_connected, None
    yield "dravik/images/disconnected", 128, 128, dravik_disconnected, None


def main(argv):
    prefixes = argv[1:]
    for name, w, h, draw, grid in jobs():
        short = name.split("/images/", 1)[1]
        if prefixes and not any(short.startswith(p) or name.startswith(p) for p in prefixes):
            continue
        for file_name, data in picture(name, w, h, draw, grid):
            path = os.path.join(ROOT, file_name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        print(name)


if __name__ == "__main__":
    main(sys.argv)
