"""Outline sources: the packaged music font (SVG font form) and TrueType text fonts.

All outlines come out in staff spaces with y pointing down; a music glyph keeps the
font's origin, a text run starts at x = 0 on its base line (y = 0).
"""

import xml.etree.ElementTree as ET

import pathtools as pt

MUSIC_FONT = "/usr/share/lilypond/2.24.1/fonts/svg/emmentaler-20.svg"
MUSIC_FONT_COPYRIGHT = "/usr/share/doc/lilypond-fonts/copyright"
SERIF_ITALIC = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"
SERIF_BOLD_ITALIC = "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"
HAND = "/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf"
HAND_COPYRIGHT = "/usr/share/doc/fonts-humor-sans/copyright"

# One staff space in the music font's units (upem 1000, design size 20 points).
FONT_UNITS_PER_SPACE = 250.0


class SourceError(RuntimeError):
    pass


class MusicFont:
    """Glyph outlines of the SVG music font, by glyph name."""

    def __init__(self, path=MUSIC_FONT):
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as e:
            raise SourceError("cannot read music font %s: %s" % (path, e))
        self.outlines, self.advances = {}, {}
        for el in root.iter():
            if el.tag.endswith("glyph") and el.get("glyph-name"):
                name = el.get("glyph-name")
                self.outlines[name] = el.get("d") or ""
                self.advances[name] = float(el.get("horiz-adv-x") or 0)
        if "noteheads.s2" not in self.outlines:
            raise SourceError("%s holds no note heads: not the expected music font" % path)
        # Note heads are normalised so that the black head is exactly one space high.
        b = pt.bounds(pt.parse(self.outlines["noteheads.s2"]))
        self.head_units = b[3] - b[1]

    def glyph(self, name, head=False):
        if name not in self.outlines:
            raise SourceError("music font has no glyph %s" % name)
        k = 1.0 / (self.head_units if head else FONT_UNITS_PER_SPACE)
        return pt.scale(pt.parse(self.outlines[name]), k, -k)

    def advance(self, name, head=False):
        return self.advances[name] / (self.head_units if head else FONT_UNITS_PER_SPACE)


class TextFont:
    """Outlines of a TrueType font laid out as a simple run (no kerning)."""

    def __init__(self, path):
        from fontTools.ttLib import TTFont
        from fontTools.pens.svgPathPen import SVGPathPen

        self._pen = SVGPathPen
        try:
            self.font = TTFont(path)
        except Exception as e:  # fontTools raises several kinds for a bad file
            raise SourceError("cannot read text font %s: %s" % (path, e))
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upem = float(self.font["head"].unitsPerEm)
        self.hmtx = self.font["hmtx"]

    def run(self, text, em):
        """Returns (outline, advance) of text at an em size of em spaces."""
        k = em / self.upem
        out, x = [], 0.0
        for ch in text:
            gname = self.cmap.get(ord(ch))
            if gname is None:
                raise SourceError("text font lacks %r" % ch)
            pen = self._pen(self.glyphs)
            self.glyphs[gname].draw(pen)
            d = pen.getCommands()
            if d:
                out += pt.affine(pt.parse(d), a=k, d=-k, e=x)
            x += self.hmtx[gname][0] * k
        return out, x

    def line_band(self, em):
        """(ascent, descent) of the font's line, in spaces, both positive."""
        hhea = self.font["hhea"]
        k = em / self.upem
        return hhea.ascent * k, -hhea.descent * k

    def height_of(self, ch, em):
        path, _ = self.run(ch, em)
        b = pt.bounds(path)
        return b[3] - b[1]
