"""A geometric stroke font for short labels on pictures (symbols and units), standard library only.

Glyphs are polylines on a grid where capitals stand 10 units tall: the baseline at y 10, the
x-height at y 3, descenders down to y 13. `label` lays out a markup text at a cap height and
answers the strokes as raster Paths, so a picture's text is drawn like any other line of it.

Markup: `_` lowers the next run of digits (or the next character) as a subscript, `^` raises the
next run of digits and signs (or the next character) as a superscript: "CO_2", "NH_4^+", "m^3".
"""
import math

from raster import Path, cubic

CAP = 10.0  # cap height in glyph units
GAP = 1.6  # between glyphs


def earc(cx, cy, rx, ry, a0, a1, n=None):
    """Points along an ellipse from angle a0 to a1 (degrees; 0 is right, 90 down)."""
    if n is None:
        n = max(6, int(abs(a1 - a0) / 10))
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def dot(x, y):
    return [(x, y), (x, y + 0.01)]


# Each glyph: (advance width, [polyline, ...]).
def _glyphs():
    g = {}
    # Capitals.
    g["A"] = (6.4, [[(0, 10), (3.2, 0), (6.4, 10)], [(1.1, 6.6), (5.3, 6.6)]])
    g["B"] = (5.6, [[(0, 5)] + [(0, 0), (2.9, 0)] + earc(2.9, 2.5, 2.4, 2.5, -90, 90)[1:] + [(0, 5), (0, 10)],
                    [(0, 5), (3.1, 5)] + earc(3.1, 7.5, 2.5, 2.5, -90, 90)[1:] + [(0, 10)]])
    g["C"] = (6.2, [earc(3.4, 5, 3.4, 5, -42, -318)])
    g["D"] = (6.2, [[(0, 0), (0, 10), (2.2, 10)] + earc(2.2, 5, 4, 5, 90, -90)[1:] + [(0, 0)]])
    g["E"] = (5.2, [[(5.2, 0), (0, 0), (0, 10), (5.2, 10)], [(0, 5), (4.4, 5)]])
    g["F"] = (5.0, [[(5.0, 0), (0, 0), (0, 10)], [(0, 5), (4.2, 5)]])
    g["G"] = (6.6, [earc(3.4, 5, 3.4, 5, -42, -360) + [(6.8, 10)], [(6.8, 5), (3.8, 5)]])
    g["H"] = (6.0, [[(0, 0), (0, 10)], [(6, 0), (6, 10)], [(0, 5), (6, 5)]])
    g["I"] = (3.2, [[(0, 0), (3.2, 0)], [(1.6, 0), (1.6, 10)], [(0, 10), (3.2, 10)]])
    g["K"] = (5.8, [[(0, 0), (0, 10)], [(5.6, 0), (0, 6.2)], [(1.9, 4.2), (5.8, 10)]])
    g["L"] = (5.0, [[(0, 0), (0, 10), (5.0, 10)]])
    g["M"] = (7.4, [[(0, 10), (0, 0), (3.7, 7.2), (7.4, 0), (7.4, 10)]])
    g["N"] = (6.2, [[(0, 10), (0, 0), (6.2, 10), (6.2, 0)]])
    g["O"] = (7.0, [earc(3.5, 5, 3.5, 5, 0, 360, 40)])
    g["P"] = (5.6, [[(0, 10), (0, 0), (2.9, 0)] + earc(2.9, 2.75, 2.7, 2.75, -90, 90)[1:] + [(0, 5.5)]])
    g["Q"] = (7.0, [earc(3.5, 5, 3.5, 5, 0, 360, 40), [(4.3, 7.2), (7.2, 10.6)]])
    g["R"] = (5.8, [[(0, 10), (0, 0), (2.9, 0)] + earc(2.9, 2.75, 2.7, 2.75, -90, 90)[1:] + [(0, 5.5)],
                    [(2.8, 5.5), (5.8, 10)]])
    g["S"] = (5.6, [earc(2.8, 2.55, 2.7, 2.55, -25, -270) + earc(2.8, 7.45, 2.8, 2.55, -90, 155)[1:]])
    g["T"] = (6.0, [[(0, 0), (6, 0)], [(3, 0), (3, 10)]])
    g["U"] = (6.0, [[(0, 0), (0, 7)] + earc(3, 7, 3, 3, 180, 0)[1:] + [(6, 0)]])
    g["V"] = (6.4, [[(0, 0), (3.2, 10), (6.4, 0)]])
    g["W"] = (8.6, [[(0, 0), (2.1, 10), (4.3, 1.8), (6.5, 10), (8.6, 0)]])
    g["X"] = (6.0, [[(0, 0), (6, 10)], [(6, 0), (0, 10)]])
    g["Y"] = (6.2, [[(0, 0), (3.1, 5.2), (6.2, 0)], [(3.1, 5.2), (3.1, 10)]])
    g["Z"] = (5.8, [[(0, 0), (5.8, 0), (0, 10), (5.8, 10)]])
    # Small letters: bowls on the x-height band (3 to 10).
    bowl = earc(2.8, 6.5, 2.8, 3.5, 0, 360, 36)
    arch = lambda x0, w: [(x0, 10), (x0, 5.7)] + earc(x0 + w / 2, 5.7, w / 2, 2.7, 180, 360)[1:] + [(x0 + w, 10)]
    g["a"] = (5.6, [bowl, [(5.6, 3), (5.6, 10)]])
    g["b"] = (5.6, [[(0, 0), (0, 10)], bowl])
    g["c"] = (5.4, [earc(3, 6.5, 3, 3.5, -45, -315)])
    g["d"] = (5.6, [bowl, [(5.6, 0), (5.6, 10)]])
    g["e"] = (5.8, [[(0.1, 6.5), (5.8, 6.5)] + earc(2.95, 6.5, 2.85, 3.5, 0, -315)[1:]])
    g["f"] = (4.2, [cubic((4.4, 0.5), (3.4, -0.2), (1.7, 0), (1.7, 2.4)) + [(1.7, 10)], [(0, 3.2), (4.0, 3.2)]])
    g["g"] = (5.6, [bowl, [(5.6, 3), (5.6, 11)] + earc(2.8, 11, 2.8, 2.2, 0, 150)[1:]])
    g["h"] = (5.4, [[(0, 0), (0, 10)], arch(0, 5.4)])
    g["i"] = (0.0, [[(0, 3.4), (0, 10)], dot(0, 0.9)])
    g["k"] = (5.0, [[(0, 0), (0, 10)], [(4.8, 3), (0, 7.4)], [(1.7, 5.9), (5.0, 10)]])
    g["l"] = (0.0, [[(0, 0), (0, 10)]])
    g["m"] = (8.4, [[(0, 3), (0, 10)], arch(0, 4.2), arch(4.2, 4.2)])
    g["n"] = (5.4, [[(0, 3), (0, 10)], arch(0, 5.4)])
    g["o"] = (6.0, [earc(3, 6.5, 3, 3.5, 0, 360, 36)])
    g["p"] = (5.6, [[(0, 3), (0, 13.5)], bowl])
    g["q"] = (5.6, [bowl, [(5.6, 3), (5.6, 13.5)]])
    g["r"] = (3.6, [[(0, 3), (0, 10)], [(0, 6.4)] + earc(3.4, 6.4, 3.4, 3.4, 180, 270)[1:]])
    g["s"] = (4.8, [earc(2.4, 4.75, 2.3, 1.75, -25, -270) + earc(2.4, 8.25, 2.4, 1.75, -90, 155)[1:]])
    g["t"] = (4.0, [[(1.6, 0.6), (1.6, 8.2)] + earc(3.6, 8.2, 2.0, 1.8, 180, 90)[1:] + [(4.0, 10)],
                    [(0, 3.2), (3.8, 3.2)]])
    g["u"] = (5.4, [[(0, 3), (0, 7.3)] + earc(2.7, 7.3, 2.7, 2.7, 180, 0)[1:] + [(5.4, 3)], [(5.4, 3), (5.4, 10)]])
    g["v"] = (5.6, [[(0, 3), (2.8, 10), (5.6, 3)]])
    g["w"] = (7.6, [[(0, 3), (1.9, 10), (3.8, 4.4), (5.7, 10), (7.6, 3)]])
    g["x"] = (5.2, [[(0, 3), (5.2, 10)], [(5.2, 3), (0, 10)]])
    g["y"] = (5.6, [[(0, 3), (2.8, 10)], [(5.6, 3), (2.3, 12.2), (1.6, 13), (0.4, 13.1)]])
    g["z"] = (5.0, [[(0, 3), (5.0, 3), (0, 10), (5.0, 10)]])
    # Digits.
    g["0"] = (5.6, [earc(2.8, 5, 2.8, 5, 0, 360, 40)])
    g["1"] = (3.6, [[(0.2, 2.2), (2.6, 0), (2.6, 10)]])
    g["2"] = (5.6, [earc(2.8, 2.9, 2.7, 2.9, -165, 30) + [(0, 10), (5.6, 10)]])
    g["3"] = (5.4, [earc(2.6, 2.5, 2.5, 2.5, -160, 90) + earc(2.6, 7.45, 2.8, 2.55, -90, 160)[1:]])
    g["4"] = (6.0, [[(4.4, 10), (4.4, 0), (0, 7), (6.0, 7)]])
    g["5"] = (5.6, [[(5.2, 0), (0.7, 0), (0.3, 4.6)] + earc(2.7, 6.9, 2.9, 3.1, -125, 155)[1:]])
    g["6"] = (5.6, [cubic((4.9, 0.5), (2.4, -0.6), (0, 1.5), (0, 6.9)) + earc(2.8, 7, 2.8, 3, 180, 540)[1:]])
    g["7"] = (5.6, [[(0, 0), (5.6, 0), (2.0, 10)]])
    g["8"] = (5.6, [earc(2.8, 2.6, 2.4, 2.6, 90, 450, 36), earc(2.8, 7.4, 2.8, 2.6, -90, 270, 36)])
    g["9"] = (5.6, [earc(2.8, 3, 2.8, 3, 0, 360, 36), cubic((5.6, 3.1), (5.6, 8.5), (3.2, 10.6), (0.7, 9.5))])
    # Signs.
    g["%"] = (6.6, [earc(1.4, 1.9, 1.4, 1.9, 0, 360, 24), earc(5.2, 8.1, 1.4, 1.9, 0, 360, 24),
                    [(5.8, 0), (0.8, 10)]])
    g["/"] = (3.4, [[(3.4, -0.3), (0, 10.3)]])
    g["."] = (0.0, [dot(0, 9.7)])
    g[","] = (0.6, [[(0.6, 9.4), (0, 11.2)]])
    g["("] = (2.6, [cubic((2.6, -0.6), (0, 2.2), (0, 7.8), (2.6, 10.6))])
    g[")"] = (2.6, [cubic((0, -0.6), (2.6, 2.2), (2.6, 7.8), (0, 10.6))])
    g["+"] = (5.6, [[(0, 5), (5.6, 5)], [(2.8, 2.2), (2.8, 7.8)]])
    g["-"] = (4.2, [[(0, 5), (4.2, 5)]])
    g["°"] = (4.0, [earc(2.0, 2.1, 2.0, 2.1, 0, 360, 24)])
    g["µ"] = (5.4, [[(0, 3), (0, 13.5)], [(0, 7.3)] + earc(2.7, 7.3, 2.7, 2.7, 180, 0)[1:] + [(5.4, 3)],
                    [(5.4, 3), (5.4, 10)]])
    ohm = earc(3.6, 4.9, 3.5, 4.6, 118, 422, 40)
    g["Ω"] = (7.2, [[(0, 10), (ohm[0][0], 10)] + ohm + [(ohm[-1][0], 10), (7.2, 10)]])
    g["θ"] = (5.6, [earc(2.8, 5, 2.8, 5, 0, 360, 40), [(0, 5), (5.6, 5)]])
    g["Δ"] = (6.8, [[(0, 10), (3.4, 0), (6.8, 10), (0, 10)]])
    g["?"] = (5.2, [earc(2.6, 2.8, 2.6, 2.8, -165, 75) + [(2.6, 7.0)], dot(2.6, 9.8)])
    g[" "] = (2.4, [])
    return g


GLYPHS = _glyphs()

SUB_SCALE = 0.62
SUB_DROP = 2.6  # below the baseline, in glyph units of the main text
SUP_RISE = -1.2  # the top of a raised sign, in glyph units of the main text
SMALL_WEIGHT = 0.8  # lowered and raised signs are drawn this much thinner


def _runs(markup):
    """The markup as (character, position) pairs; position is 0 (on the line), -1 (lowered) or 1
    (raised). After `_` or `^` come a run of digits (and signs, raised), one character, or {text}."""
    out = []
    i = 0
    while i < len(markup):
        ch = markup[i]
        if ch in "_^" and i + 1 < len(markup):
            pos = -1 if ch == "_" else 1
            j = i + 1
            if markup[j] == "{":
                end = markup.index("}", j)
                out += [(c, pos) for c in markup[j + 1:end]]
                i = end + 1
                continue
            allowed = "0123456789" if pos < 0 else "0123456789+-"
            if markup[j] in allowed:
                while j < len(markup) and markup[j] in allowed:
                    out.append((markup[j], pos))
                    j += 1
            else:
                out.append((markup[j], pos))
                j += 1
            i = j
            continue
        out.append((ch, 0))
        i += 1
    return out


def _placed(markup, weight):
    """Each glyph's strokes placed in glyph units (the line's baseline at y 10) with whether it is
    small, and the width. Glyphs stand apart by more where strokes are heavier (`weight`: the
    stroke width over the cap height); a raised sign right after a lowered one stands above it."""
    gap = GAP + weight * CAP * 0.9
    x = 0.0
    strokes = []
    previous = None
    lowered_at = lowered_end = 0.0  # where the last lowered run began and ended
    for ch, pos in _runs(markup):
        if ch not in GLYPHS:
            raise ValueError("no glyph for %r in %r" % (ch, markup))
        advance, lines = GLYPHS[ch]
        k = 1.0 if pos == 0 else SUB_SCALE
        if previous is None:
            pass
        elif pos == 1 and previous == -1:
            lowered_end, x = x, lowered_at
        elif pos == previous:
            x += gap * k
        else:
            x = max(x, lowered_end) + gap * 0.7
        if pos == -1 and previous != -1:
            lowered_at = x
        dy = 0.0 if pos == 0 else (10 - 10 * k + SUB_DROP if pos < 0 else SUP_RISE)
        for line in lines:
            strokes.append(([(x + px * k, dy + py * k) for px, py in line], pos != 0))
        x += advance * k
        previous = pos
    return strokes, max(x, lowered_end)


def label_width(markup, cap, weight):
    return _placed(markup, weight)[1] * cap / CAP


def label(markup, x, baseline, cap, weight):
    """The strokes of `markup` starting at x on `baseline`, capitals `cap` tall, lines `weight`
    times the cap height wide."""
    strokes, _ = _placed(markup, weight)
    k = cap / CAP
    width = cap * weight
    return [Path([(x + px * k, baseline - cap + py * k) for px, py in line], width * (SMALL_WEIGHT if small else 1.0))
            for line, small in strokes if line]


def label_extent(markup, cap, weight):
    """The ink's top and bottom below a baseline at 0, strokes included."""
    strokes, _ = _placed(markup, weight)
    k = cap / CAP
    half = cap * weight / 2
    ys = [py * k - cap for line, _ in strokes for _, py in line]
    return min(ys) - half, max(ys) + half
