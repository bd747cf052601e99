#!/usr/bin/python3
"""Writes the renderer's compiled-in resources into src/resources/renderer/:

  notes.svg, notes_jazz.svg   the two music font documents (one element per glyph name,
                              "BBox" boxes and anchor markers, digit-led ids escaped)
  Korvalin 6 Jazz.ttf         the hand-written text font, renamed
  *.png                       the renderer's button and icon images
  LICENSE.*.txt               the licence texts of the fonts the outputs derive from

Usage: tools/musicfont/generate.py [output folder]
Needs the Debian packages lilypond-fonts, fonts-liberation2, fonts-humor-sans and
python3-fonttools (scripts/install-deps.sh installs them).
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import images  # noqa: E402
import pathtools as pt  # noqa: E402
from glyphs import ANCHOR_KINDS, GlyphSet  # noqa: E402
from sources import HAND, HAND_COPYRIGHT, MUSIC_FONT_COPYRIGHT, SourceError  # noqa: E402

UNITS_PER_SPACE = 100.0  # document units per staff space
ROW_WIDTH = 24.0  # specimen layout, in spaces
JAZZ_STROKE = 0.09  # width of the jazz look's pen, in spaces
ANCHOR_INSET = 0.02
JAZZ_FAMILY = "Korvalin 6 Jazz"


def element_id(name):
    """Ids must not start with a digit: "8va" is written "_x38_va"."""
    if name and name[0].isdigit():
        return "_x3%s_%s" % (name[0], name[1:])
    return name


def jazz_warp(p):
    """The hand-written look: a forward slant and a slow wobble of every outline."""
    x, y = p
    return (x - 0.17 * y + 0.05 * math.sin(3.1 * y + 1.3 * x),
            y + 0.045 * math.sin(2.6 * x + 0.9 * y + 0.5))


def resolve_glyph(glyph, look):
    warp = jazz_warp if look == "jazz" else (lambda p: p)
    parts = []
    for part in glyph.parts:
        if look == "jazz":
            part = pt.map_points(pt.to_cubics(part, 0.35), warp)
        parts.append(part)
    ink = pt.union(*[pt.bounds(p) for p in parts])
    if look == "jazz":
        # the marker-pen stroke around every outline
        w = JAZZ_STROKE / 2
        ink = (ink[0] - w, ink[1] - w, ink[2] + w, ink[3] + w)
    box = ink
    has_box = False
    if glyph.box is not None:
        has_box = True
        if glyph.box[0] == "pad":
            _, l, t, r, b = glyph.box
            box = (ink[0] - l, ink[1] - t, ink[2] + r, ink[3] + b)
        else:
            _, x0, y0, x1, y1 = glyph.box
            # The band keeps its height in both looks so that base lines stay aligned.
            xs = [warp(c)[0] for c in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]
            box = pt.union(ink, (min(xs), y0, max(xs), y1))
    anchors = {}
    for kind in ANCHOR_KINDS:
        rule = glyph.anchors.get(kind)
        if rule is None:
            continue
        if rule[0] == "box":
            _, fx, fy, dx, dy = rule
            p = (ink[0] + fx * (ink[2] - ink[0]) + dx, ink[1] + fy * (ink[3] - ink[1]) + dy)
        else:
            p = warp((rule[1], rule[2]))
        # An anchor always lies inside the logical box, a hair away from its edges.
        e = min(ANCHOR_INSET, (box[2] - box[0]) / 2, (box[3] - box[1]) / 2)
        anchors[kind] = (min(max(p[0], box[0] + e), box[2] - e), min(max(p[1], box[1] + e), box[3] - e))
    return parts, ink, (box if has_box else None), anchors


def write_svg(path, look, title):
    glyphs = GlyphSet(look).build()
    body = []
    x = y = 0.0
    row_h = 0.0
    placed = []
    for g in glyphs:
        parts, ink, box, anchors = resolve_glyph(g, look)
        outer = pt.union(ink, box)
        w, h = outer[2] - outer[0], outer[3] - outer[1]
        if x > 0 and x + w > ROW_WIDTH:
            x, y = 0.0, y + row_h + 1.5
            row_h = 0.0
        dx, dy = x - outer[0] + 0.5, y - outer[1] + 0.5
        placed.append((g, parts, ink, box, anchors, dx, dy))
        x += w + 1.5
        row_h = max(row_h, h)
    height = y + row_h + 1.5

    def u(v):
        return pt._num(v * UNITS_PER_SPACE)

    markers = []
    for g, parts, ink, box, anchors, dx, dy in placed:
        gid = element_id(g.name)
        moved = [pt.scale(pt.translate(p, dx, dy), UNITS_PER_SPACE) for p in parts]
        if len(moved) == 1:
            body.append('<path id="%s" d="%s"/>' % (gid, pt.to_d(moved[0])))
        else:
            body.append('<g id="%s">%s</g>' % (gid, "".join('<path d="%s"/>' % pt.to_d(p) for p in moved)))
        if box is not None:
            markers.append('<rect id="%s" x="%s" y="%s" width="%s" height="%s" fill="none"/>' % (
                element_id(g.name + "BBox"), u(box[0] + dx), u(box[1] + dy), u(box[2] - box[0]), u(box[3] - box[1])))
        for kind, (ax, ay) in anchors.items():
            markers.append('<circle id="%s" cx="%s" cy="%s" r="3" fill="none"/>' % (
                element_id(g.name + kind), u(ax + dx), u(ay + dy)))

    pen = 'stroke="none"'
    if look == "jazz":
        pen = 'stroke="#000000" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % u(JAZZ_STROKE)
    width = ROW_WIDTH + 4.0
    doc = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
           'width="%s" height="%s" viewBox="0 0 %s %s">' % (u(width / 10), u(height / 10), u(width), u(height)),
           "<title>%s</title>" % title,
           "<desc>Generated by tools/musicfont/generate.py. Glyph outlines derive from fonts under the SIL Open "
           "Font License 1.1; see LICENSE.notes.txt.</desc>",
           '<g fill="#000000" %s>' % pen]
    doc += body
    # Boxes and anchor markers are never drawn: they only carry geometry.
    doc += ["</g>", '<g fill="none" stroke="none">'] + markers + ["</g>", "</svg>", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(doc))
    return len(glyphs)


def licence_paragraph(copyright_file, header):
    """The text of a stand-alone "License:" paragraph of a machine-readable Debian copyright file."""
    text = open(copyright_file, encoding="utf-8").read()
    for para in text.split("\n\n"):
        lines = para.split("\n")
        for i, line in enumerate(lines):
            if line.strip() != "License: " + header:
                continue
            body = []
            for cont in lines[i + 1:]:
                if not cont.startswith(" "):
                    break
                body.append("" if cont.strip() == "." else cont[1:])
            if body:
                return "\n".join(body).strip() + "\n"
    raise SourceError("no licence %s in %s" % (header, copyright_file))


def write_licences(outdir):
    ofl = licence_paragraph(MUSIC_FONT_COPYRIGHT, "OFL-1.1")
    notes = (
        "notes.svg and notes_jazz.svg\n"
        "============================\n\n"
        "These music font documents are generated by tools/musicfont/generate.py. They are modified\n"
        "versions of Font Software under the SIL Open Font License 1.1 and are distributed under that\n"
        "licence (full text below). They take outlines from:\n\n"
        "- the music font of the Debian package lilypond-fonts:\n"
        "  Copyright (c) 1996-2017 The LilyPond authors (lilypond.org).\n"
        "  Its Reserved Font Names are not used by these documents.\n"
        "- Liberation Serif (notes.svg texts), Debian package fonts-liberation2:\n"
        "  Digitized data copyright (c) 2010 Google Corporation.\n"
        "  Copyright (c) 2012 Red Hat, Inc. with Reserved Font Name Liberation.\n"
        "- Humor Sans (notes_jazz.svg texts), Debian package fonts-humor-sans:\n"
        "  Copyright (c) 2009, Michael Ciuffo, with Reserved Font Name Humor-Sans.\n\n"
        "----------------------------------------------------------------------------\n\n" + ofl)
    with open(os.path.join(outdir, "LICENSE.notes.txt"), "w", encoding="utf-8") as f:
        f.write(notes)
    hand = licence_paragraph(HAND_COPYRIGHT, "SIL_Open_Font_License_1.1")
    jazz = (
        "%s.ttf\n"
        "==================\n\n"
        "A modified version of Humor Sans (Debian package fonts-humor-sans): the font names were\n"
        "changed to \"%s\" by tools/musicfont/generate.py, as the licence requires of a modified\n"
        "version. Distributed under the SIL Open Font License 1.1:\n\n" % (JAZZ_FAMILY, JAZZ_FAMILY) + hand)
    with open(os.path.join(outdir, "LICENSE.Korvalin-6-Jazz.txt"), "w", encoding="utf-8") as f:
        f.write(jazz)


def write_jazz_font(outdir):
    from fontTools.ttLib import TTFont

    font = TTFont(HAND, recalcTimestamp=False)
    names = font["name"]
    original_copyright = names.getDebugName(0) or ""
    replacement = {
        0: original_copyright + " Modified (renamed) for Plenora Player.",
        1: JAZZ_FAMILY,
        2: "Regular",
        3: JAZZ_FAMILY + " Regular",
        4: JAZZ_FAMILY,
        6: JAZZ_FAMILY.replace(" ", "") + "-Regular",
        13: "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
        14: "https://openfontlicense.org",
    }
    platforms = {(r.platformID, r.platEncID, r.langID) for r in names.names}
    names.names = [r for r in names.names if r.nameID not in replacement and r.nameID not in (16, 17, 18)]
    for (pid, eid, lid) in sorted(platforms):
        for nid, text in replacement.items():
            names.setName(text, nid, pid, eid, lid)
    for r in names.names:
        if "humor" in r.toUnicode().lower():
            raise SourceError("reserved font name left in name record %d" % r.nameID)
    font.save(os.path.join(outdir, JAZZ_FAMILY + ".ttf"))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "src", "resources", "renderer")
    outdir = os.path.abspath(outdir)
    os.makedirs(outdir, exist_ok=True)
    try:
        n = write_svg(os.path.join(outdir, "notes.svg"), "plain", "Plenora music font")
        write_svg(os.path.join(outdir, "notes_jazz.svg"), "jazz", "Plenora jazz music font")
        write_jazz_font(outdir)
        write_licences(outdir)
        images.write_all(outdir)
    except ImportError as e:
        print("generate.py: %s (install python3-fonttools: scripts/install-deps.sh)" % e, file=sys.stderr)
        return 1
    except (SourceError, OSError) as e:
        print("generate.py: %s" % e, file=sys.stderr)
        return 1
    print("wrote %d glyph elements per font and the images into %s" % (n, outdir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
