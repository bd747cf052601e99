"""The glyph set of the music font documents: one Glyph per element name.

Glyphs are built in staff spaces with y pointing down. Anchors and boxes are given as
rules that the writer resolves after the look (plain or hand-written) has been
applied, so that the two documents share every placement rule.
"""

import math

import pathtools as pt
from sources import HAND, SERIF_BOLD_ITALIC, SERIF_ITALIC, MusicFont, TextFont

# Element names in glyph-id order of the renderer (each plain name once).
ELEMENT_NAMES = [
    "CClef", "FClef", "GClef", "tabClef", "neutral", "sharp", "doubleSharp", "flat", "doubleFlat", "natural",
    "DeadNote", "harmonic", "emptyHarmonic", "cross", "strongCross", "chinaCross", "halfCross", "circleCross",
    "edgeCross", "whiteDiamond", "whiteTriangle", "blackTriangle", "quarterHit", "halfHit", "wholeHit",
    "quarterReturn", "halfReturn", "wholeReturn", "quarterMute", "halfMute", "wholeMute", "whole", "half",
    "quarter", "invalidWhole", "invalidHalf", "invalidQuarter",
    "wholeRest", "halfRest", "quarterRest", "eighthRest", "16thRest", "32thRest", "64thRest", "flag",
    "augmentationDot", "digit_0", "digit_1", "digit_2", "digit_3", "digit_4", "digit_5", "digit_6", "digit_7",
    "digit_8", "digit_9", "timeSignatureC", "timeSignatureCBarre", "PM", "LetRing", "letRingThroughout", "8va",
    "8vb", "15ma", "15mb", "accel", "rall",
    "Coda", "Segno", "Fine", "DaCapo", "DCalCoda", "DCalDoubleCoda", "DCalFine", "DaSegno", "DaSegnoSegno",
    "DSalCoda", "DSalDoubleCoda", "DSSalCoda", "DSSalDoubleCoda", "DSalFine", "DSSalFine", "DaCoda", "DaDoubleCoda",
    "tremoloPicking", "tremoloPickingDouble", "tremoloPickingQuad", "trill", "missing", "ForceBreakLine",
    "PreventBreakLine", "OpenParenthesis", "CloseParenthesis", "OpenParenthesisGhost", "CloseParenthesisGhost",
    "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "simileMark", "simileMarkDouble", "invalidSimileMark",
    "invalidSimileMarkDouble", "OpenParenthesisFreeTime", "CloseParenthesisFreeTime", "Freetime", "FermataShort",
    "FermataMedium", "FermataLong",
    "Grupetto", "GrupettoInverted", "Mordent", "MordentUpper", "arpeggio", "slashHead", "slashWholeHead",
    "SlashDeadNote", "pickStrokeUp", "pickStrokeDown",
    "Fingering_p", "Fingering_i", "Fingering_m", "Fingering_a", "Fingering_c", "Fingering_t", "Fingering_x",
    "Fingering_e", "Fingering_o", "Fingering_1", "Fingering_2", "Fingering_3", "Fingering_4", "Fingering_5",
    "Fingering_0",
    "staccato", "staccatissimo", "tenuto", "strongAccent", "accentuated", "glissando", "portamento", "degree",
    "oSlash", "triangle", "rasgueado", "slide", "systemSeparator", "BarMute",
    "tripletFeel8th", "tripletFeel16th", "tripletDotted8th", "tripletDotted16th", "tripletScottish8th",
    "tripletScottish16th", "noTriplet",
    # Added after the first table, so that no earlier id moves.
    "blackSquare", "whiteSquare",
]

# Room around the line band of texts, for the jazz pen and its wobble (spaces).
BAND_MARGIN = 0.12

# Anchor kinds, in the order the documents list them.
ANCHOR_KINDS = ("LeftAnchor", "RightAnchor", "TopLeftAnchor", "TopRightAnchor")


def at_box(fx, fy, dx=0.0, dy=0.0):
    """Anchor at a fraction of the final ink box, plus an offset in spaces."""
    return ("box", fx, fy, dx, dy)


def at_point(x, y):
    """Anchor at a point of the glyph's own frame; it follows the look's distortion."""
    return ("pt", x, y)


class Glyph:
    def __init__(self, name, parts, anchors=None, box=None, head=False):
        self.name = name
        self.parts = [p for p in parts if p]
        self.anchors = anchors if anchors is not None else {
            "LeftAnchor": at_box(0, 0.5), "RightAnchor": at_box(1, 0.5)}
        self.box = box  # None, ("pad", l, t, r, b) or ("frame", x0, y0, x1, y1)
        self.head = head


def head_anchors():
    # Stems attach at the left edge below the middle (stem down) and at the right edge
    # above it (stem up); the right anchor also places heads on the right side of a stem.
    return {
        "LeftAnchor": at_box(0, 0.5, 0, 0.17),
        "TopLeftAnchor": at_box(0, 0.5, 0, -0.17),
        "RightAnchor": at_box(1, 0.5, 0, -0.17),
        "TopRightAnchor": at_box(1, 0.5, 0, -0.17),
    }


class GlyphSet:
    """Builds every element of one look: "plain" or "jazz"."""

    def __init__(self, look):
        self.look = look
        self.mf = MusicFont()
        if look == "plain":
            self.expr = TextFont(SERIF_ITALIC)
            self.dirs = TextFont(SERIF_BOLD_ITALIC)
        else:
            self.expr = self.dirs = TextFont(HAND)

    # -- building blocks ------------------------------------------------------------------

    def E(self, name, head=False):
        return self.mf.glyph(name, head)

    def text(self, s, face=None, em=2.0):
        return (face or self.expr).run(s, em)

    def digits(self, s, height=2.0):
        """Numbers: the music font's digits, or hand-written ones for the jazz look."""
        if self.look == "plain":
            names = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
            out, x = [], 0.0
            k = height / 2.0
            for ch in s:
                g = names[int(ch)]
                out += pt.affine(self.mf.glyph(g), a=k, d=k, e=x)
                x += self.mf.advance(g) * k
            return out, x
        em = height / self.expr.height_of("0", 1.0)
        return self.expr.run(s, em)

    def dynamic(self, s):
        if self.look == "plain":
            out, x = [], 0.0
            for ch in s:
                out += pt.translate(self.mf.glyph(ch), x, 0)
                x += self.mf.advance(ch)
            return out, x
        return self.expr.run(s, 2.4)

    def text_box(self, advance, face=None, em=2.0):
        # Logical box of a text run: its advance and the font's whole line band around the
        # base line (with room for the jazz pen), so texts with and without descenders or
        # capitals line up.
        ascent, descent = (face or self.expr).line_band(em)
        return ("frame", 0.0, -ascent - BAND_MARGIN, advance, descent + BAND_MARGIN)

    def dynamic_band(self):
        if self.look == "plain":
            b = pt.union(*[pt.bounds(self.mf.glyph(ch)) for ch in "pmfsrzn"])
            return b[1] - BAND_MARGIN, b[3] + BAND_MARGIN
        ascent, descent = self.expr.line_band(2.4)
        return -ascent - BAND_MARGIN, descent + BAND_MARGIN

    def text_glyph(self, name, s, face=None, em=2.0):
        path, adv = self.text(s, face, em)
        return Glyph(name, [path], box=self.text_box(adv, face, em),
                     anchors={"LeftAnchor": at_point(0, -0.36 * em), "RightAnchor": at_point(adv, -0.36 * em)})

    # -- glyphs ----------------------------------------------------------------------------

    def build(self):
        g = {}

        def add(glyph):
            g[glyph.name] = glyph

        def origin_anchor(name, path):
            b = pt.bounds(path)
            return {"LeftAnchor": at_point(b[0], 0.0), "RightAnchor": at_point(b[2], 0.0)}

        for name, src in (("CClef", "clefs.C"), ("FClef", "clefs.F"), ("GClef", "clefs.G"), ("tabClef", "clefs.tab"),
                          ("neutral", "clefs.percussion"), ("sharp", "accidentals.sharp"),
                          ("doubleSharp", "accidentals.doublesharp"), ("flat", "accidentals.flat"),
                          ("doubleFlat", "accidentals.flatflat"), ("natural", "accidentals.natural")):
            p = self.E(src)
            add(Glyph(name, [p], anchors=origin_anchor(name, p)))

        self._heads(add)
        self._rests(add)

        flag = self.E("flags.u3")
        b = pt.bounds(flag)
        add(Glyph("flag", [flag], anchors={"LeftAnchor": at_point(b[0], b[1]), "RightAnchor": at_point(b[2], b[1])}))

        dot = self.E("dots.dot")
        add(Glyph("augmentationDot", [dot], anchors={"LeftAnchor": at_box(0.5, 0.5), "RightAnchor": at_box(0.5, 0.5)}))

        for i in range(10):
            p, adv = self.digits(str(i))
            add(Glyph("digit_%d" % i, [p], box=("frame", 0.0, -2.0, adv, 0.0) if self.look == "plain" else None))
        add(Glyph("timeSignatureC", [self.E("timesig.C44")]))
        add(Glyph("timeSignatureCBarre", [self.E("timesig.C22")]))

        for name, s in (("PM", "P.M."), ("LetRing", "let ring"), ("letRingThroughout", "let ring throughout"),
                        ("accel", "accel."), ("rall", "rall."), ("Freetime", "free"), ("glissando", "gliss."),
                        ("portamento", "port."), ("rasgueado", "rasg.")):
            add(self.text_glyph(name, s))
        for name, num, s in (("8va", "8", "va"), ("8vb", "8", "vb"), ("15ma", "15", "ma"), ("15mb", "15", "mb")):
            dp, dadv = self.digits(num, 1.5)
            tp, tadv = self.text(s, em=1.5)
            add(Glyph(name, [dp, pt.translate(tp, dadv + 0.05, 0)], box=("frame", 0, -1.5, dadv + 0.05 + tadv, 0.35),
                      anchors={"LeftAnchor": at_point(0, -0.75), "RightAnchor": at_point(dadv + 0.05 + tadv, -0.75)}))

        coda, segno = self.E("scripts.coda"), self.E("scripts.segno")
        add(Glyph("Coda", [coda], anchors={"LeftAnchor": at_box(0.5, 0.5), "RightAnchor": at_box(0.5, 0.5)}))
        add(Glyph("Segno", [segno], anchors={"LeftAnchor": at_box(0.5, 0.5), "RightAnchor": at_box(0.5, 0.5)}))
        for name, s in (("Fine", "Fine"), ("DaCapo", "D.C."), ("DCalCoda", "D.C. al Coda"),
                        ("DCalDoubleCoda", "D.C. al Double Coda"), ("DCalFine", "D.C. al Fine"), ("DaSegno", "D.S."),
                        ("DaSegnoSegno", "D.S.S."), ("DSalCoda", "D.S. al Coda"),
                        ("DSalDoubleCoda", "D.S. al Double Coda"), ("DSSalCoda", "D.S.S. al Coda"),
                        ("DSSalDoubleCoda", "D.S.S. al Double Coda"), ("DSalFine", "D.S. al Fine"),
                        ("DSSalFine", "D.S.S. al Fine")):
            add(self.text_glyph(name, s, self.dirs))
        for name, n in (("DaCoda", 1), ("DaDoubleCoda", 2)):
            tp, adv = self.text("To ", self.dirs)
            parts = [tp]
            cb = pt.bounds(coda)
            for k in range(n):
                parts.append(pt.translate(coda, adv - cb[0] + k * (cb[2] - cb[0] + 0.2), -0.6))
            add(Glyph(name, parts))

        for name, n in (("tremoloPicking", 1), ("tremoloPickingDouble", 2), ("tremoloPickingQuad", 3)):
            parts = [pt.polygon([(-0.6, 0.25 + 0.75 * k), (0.6, -0.15 + 0.75 * k), (0.6, 0.25 + 0.75 * k),
                                 (-0.6, 0.65 + 0.75 * k)]) for k in range(n)]
            add(Glyph(name, parts, anchors={"LeftAnchor": at_box(0.5, 0), "RightAnchor": at_box(0.5, 0)}))
        add(Glyph("trill", [self.E("scripts.trill")]))
        qp, qadv = self.text("?", self.dirs, 2.0)
        qb = pt.bounds(qp)
        add(Glyph("missing", [_frame(0, -2.0, 1.6, 0, 0.12),
                              pt.translate(qp, 0.8 - (qb[0] + qb[2]) / 2, -1.0 - (qb[1] + qb[3]) / 2)]))
        arrow = [pt.thick_line((1.6, -1.6), (1.6, 0.0), 0.16), pt.thick_line((1.68, 0.0), (0.5, 0.0), 0.16),
                 pt.polygon([(0.0, 0.0), (0.6, -0.4), (0.6, 0.4)])]
        add(Glyph("ForceBreakLine", arrow))
        add(Glyph("PreventBreakLine", arrow + [pt.thick_line((0.1, 0.6), (1.9, -1.8), 0.16)]))

        lp, rp = self.E("accidentals.leftparen"), self.E("accidentals.rightparen")
        for name, p, k, pad in (("OpenParenthesis", lp, 1.4, None), ("CloseParenthesis", rp, 1.4, None),
                                ("OpenParenthesisGhost", lp, 1.0, ("pad", 0, 0, 0.2, 0)),
                                ("CloseParenthesisGhost", rp, 1.0, ("pad", 0.2, 0, 0, 0)),
                                ("OpenParenthesisFreeTime", lp, 2.0, None), ("CloseParenthesisFreeTime", rp, 2.0, None)):
            add(Glyph(name, [pt.scale(p, k)], box=pad))

        top, bottom = self.dynamic_band()
        for name in ("ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"):
            p, adv = self.dynamic(name)
            add(Glyph(name, [p], box=("frame", 0.0, top, adv, bottom),
                      anchors={"LeftAnchor": at_point(0, -0.5), "RightAnchor": at_point(adv, -0.5)}))

        for name, n, hollow in (("simileMark", 1, False), ("simileMarkDouble", 2, False),
                                ("invalidSimileMark", 1, True), ("invalidSimileMarkDouble", 2, True)):
            add(Glyph(name, _simile(n, hollow), anchors={"LeftAnchor": at_box(0.5, 0.5), "RightAnchor": at_box(0.5, 0.5)}))

        for name, src in (("FermataShort", "scripts.ushortfermata"), ("FermataMedium", "scripts.ufermata"),
                          ("FermataLong", "scripts.ulongfermata"), ("staccato", "scripts.staccato"),
                          ("staccatissimo", "scripts.ustaccatissimo"), ("tenuto", "scripts.tenuto"),
                          ("strongAccent", "scripts.umarcato"), ("accentuated", "scripts.sforzato")):
            add(Glyph(name, [self.E(src)], anchors={"LeftAnchor": at_box(0.5, 1), "RightAnchor": at_box(0.5, 1)}))
        for name, src in (("Grupetto", "scripts.turn"), ("GrupettoInverted", "scripts.reverseturn"),
                          ("Mordent", "scripts.mordent"), ("MordentUpper", "scripts.prall"),
                          ("pickStrokeUp", "scripts.upbow"), ("pickStrokeDown", "scripts.downbow")):
            add(Glyph(name, [self.E(src)], anchors={"LeftAnchor": at_box(0.5, 1), "RightAnchor": at_box(0.5, 1)}))

        add(Glyph("arpeggio", [self._arpeggio()]))

        for name, src, k in (("slashHead", "noteheads.s2slash", 1.0), ("slashWholeHead", "noteheads.s0slash", 1.0)):
            add(Glyph(name, [pt.scale(self.E(src, head=True), k)], anchors=head_anchors()))
        add(Glyph("SlashDeadNote", [pt.scale(self.E("noteheads.s2cross", head=True), 1.3)], anchors=head_anchors()))

        self._fingerings(add)

        add(Glyph("degree", [pt.ring(0.3, -1.1, 0.26, 0.26, 0.09)]))
        add(Glyph("oSlash", [pt.ring(0.38, -1.1, 0.28, 0.28, 0.09), pt.thick_line((0.0, -0.7), (0.76, -1.5), 0.08)]))
        add(Glyph("triangle", [_outline_triangle(0.0, -0.35, 0.9, 0.09)]))
        add(Glyph("slide", [pt.thick_line((0.0, 0.5), (1.4, -0.5), 0.14)]))
        add(Glyph("systemSeparator", [pt.polygon([(0, 0.3), (2.2, -0.8), (2.2, -0.35), (0, 0.75)]),
                                      pt.polygon([(0, 1.1), (2.2, 0.0), (2.2, 0.45), (0, 1.55)])]))
        add(Glyph("BarMute", [pt.ring(0.8, 0, 0.8, 0.8, 0.12), pt.thick_line((0.3, -0.5), (1.3, 0.5), 0.16),
                              pt.thick_line((0.3, 0.5), (1.3, -0.5), 0.16)],
                  anchors={"LeftAnchor": at_box(0.5, 0.5), "RightAnchor": at_box(0.5, 0.5)}))

        self._triplet_feels(add)

        missing = [n for n in ELEMENT_NAMES if n not in g]
        if missing:
            raise RuntimeError("glyphs not built: %s" % ", ".join(missing))
        return [g[n] for n in ELEMENT_NAMES]

    def _heads(self, add):
        H = lambda n: self.E(n, head=True)  # noqa: E731
        s0, s1, s2 = H("noteheads.s0"), H("noteheads.s1"), H("noteheads.s2")

        def strike(path):
            b = pt.bounds(path)
            return pt.thick_line((b[0] - 0.15, b[3] + 0.15), (b[2] + 0.15, b[1] - 0.15), 0.1)

        def stroke_through(path):
            b = pt.bounds(path)
            c = (b[0] + b[2]) / 2
            return pt.thick_line((c, b[1] - 0.35), (c, b[3] + 0.35), 0.1)

        # The font's diamond heads lean like a slash; harmonics and diamond heads are drawn
        # upright, in the box of its harmonic head.
        hollow_diamond = H("noteheads.s0harmonic")
        db = pt.bounds(hollow_diamond)
        dx, dy = (db[0] + db[2]) / 2, (db[1] + db[3]) / 2
        filled_diamond = pt.polygon([(db[0], dy), (dx, db[1]), (db[2], dy), (dx, db[3])])
        # Triangle heads point up, in the boxes of the font's own triangle heads; the hollow
        # one is an outline of about a tenth of a space.
        def triangle(box, inset=0.0):
            x = (box[0] + box[2]) / 2
            if inset == 0.0:
                return [(box[0], box[3]), (x, box[1]), (box[2], box[3])]
            return [(box[0] + inset * 1.8, box[3] - inset), (box[2] - inset * 1.8, box[3] - inset),
                    (x, box[1] + inset * 2.2)]

        filled_triangle = pt.polygon(triangle(pt.bounds(H("noteheads.s2triangle"))))
        wb = pt.bounds(H("noteheads.s1triangle"))
        hollow_triangle = pt.polygon(triangle(wb)) + pt.polygon(triangle(wb, 0.12))

        # Square heads stand in the box of the quarter head; the hollow one is an outline of
        # about a tenth of a space, like the hollow triangle.
        qb = pt.bounds(s2)
        def square(box, inset=0.0):
            return [(box[0] + inset, box[1] + inset), (box[2] - inset, box[1] + inset),
                    (box[2] - inset, box[3] - inset), (box[0] + inset, box[3] - inset)]

        black_square = pt.polygon(square(qb))
        white_square = pt.polygon(square(qb)) + pt.polygon(square(qb, 0.12)[::-1])

        cross = H("noteheads.s2cross")
        cb = pt.bounds(cross)
        cx, cy = (cb[0] + cb[2]) / 2, (cb[1] + cb[3]) / 2
        table = [
            ("DeadNote", [cross]),
            ("harmonic", [filled_diamond]),
            ("emptyHarmonic", [H("noteheads.s0harmonic")]),
            ("cross", [cross]),
            ("strongCross", [H("noteheads.s0cross")]),
            ("chinaCross", [cross, pt.thick_line((cb[0] - 0.25, cy), (cb[2] + 0.25, cy), 0.14)]),
            ("halfCross", [H("noteheads.s1cross")]),
            ("circleCross", [H("noteheads.s2xcircle")]),
            ("edgeCross", [cross, pt.thick_line((cx, cb[1] - 0.3), (cx, cb[3] + 0.3), 0.1)]),
            ("whiteDiamond", [hollow_diamond]),
            ("whiteTriangle", [hollow_triangle]),
            ("blackTriangle", [filled_triangle]),
            ("quarterHit", [s2, stroke_through(s2)]),
            ("halfHit", [s1, stroke_through(s1)]),
            ("wholeHit", [s0, stroke_through(s0)]),
            ("quarterReturn", [H("noteheads.s2slash")]),
            ("halfReturn", [H("noteheads.s1slash")]),
            ("wholeReturn", [H("noteheads.s0slash")]),
            ("quarterMute", [H("noteheads.s2mi")]),
            ("halfMute", [H("noteheads.s1mi")]),
            ("wholeMute", [H("noteheads.s0mi")]),
            ("whole", [s0]),
            ("half", [s1]),
            ("quarter", [s2]),
            ("invalidWhole", [s0, strike(s0)]),
            ("invalidHalf", [s1, strike(s1)]),
            ("invalidQuarter", [s2, strike(s2)]),
            ("blackSquare", [black_square]),
            ("whiteSquare", [white_square]),
        ]
        for name, parts in table:
            add(Glyph(name, parts, anchors=head_anchors(), head=True))

    def _rests(self, add):
        for name, src in (("wholeRest", "rests.0"), ("halfRest", "rests.1"), ("quarterRest", "rests.2"),
                          ("eighthRest", "rests.3"), ("16thRest", "rests.4"), ("32thRest", "rests.5"),
                          ("64thRest", "rests.6")):
            p = self.E(src)
            b = pt.bounds(p)
            # The anchor sits on the staff line the rest is placed by (the font's origin line).
            y = min(max(0.0, b[1]), b[3])
            add(Glyph(name, [p], anchors={"LeftAnchor": at_point(b[0], y), "RightAnchor": at_point(b[2], y)}))

    def _arpeggio(self):
        # One upright wave of the music font's arpeggio element; the renderer tiles it once
        # per staff space.
        el = self.E("scripts.arpeggio")
        b = pt.bounds(el)
        return pt.translate(el, -b[0], -b[1])

    def _fingerings(self, add):
        em = 1.5
        for ch in "pimactxeo":
            path, adv = self.text(ch, em=em)
            add(Glyph("Fingering_" + ch, [path], box=self.text_box(adv, em=em),
                      anchors={"LeftAnchor": at_point(0, -0.25 * em), "RightAnchor": at_point(adv, -0.25 * em)}))
        for ch in "123450":
            path, adv = self.digits(ch, 1.2)
            add(Glyph("Fingering_" + ch, [path], box=("frame", 0.0, -1.2, adv, 0.0),
                      anchors={"LeftAnchor": at_point(0, -0.6), "RightAnchor": at_point(adv, -0.6)}))

    # -- triplet-feel figures -----------------------------------------------------------

    def _triplet_feels(self, add):
        k = 0.6  # head size of the little notes
        head = pt.scale(self.E("noteheads.s2", head=True), k)
        hb = pt.bounds(head)
        flag = pt.scale(self.E("flags.u3"), k)
        dot = pt.scale(self.E("dots.dot"), 0.8)
        stem_h, sw, beam, gap = 2.2, 0.08, 0.22, 0.32

        def note(x, level, dotted, flags=True):
            """A stem-up note with its head's left edge at x; returns (parts, stem x, right edge)."""
            parts = [pt.translate(head, x - hb[0], 0)]
            sx = x + hb[2] - hb[0] - sw
            parts.append(pt.rect(sx, -stem_h, sx + sw, hb[1] * 0.3))
            right = x + hb[2] - hb[0]
            if flags:
                for i in range(level):
                    parts.append(pt.translate(flag, sx + sw, -stem_h + i * 0.5))
                    right = max(right, sx + sw + pt.bounds(flag)[2])
            if dotted:
                parts.append(pt.translate(dot, right + 0.25, 0.0))
                right += 0.55
            return parts, sx, right

        def pair(x, l1, d1, l2, d2):
            """Two beamed notes; returns (parts, first stem x, last stem x, right edge)."""
            p1, s1, r1 = note(x, l1, d1, flags=False)
            p2, s2, r2 = note(r1 + 0.9, l2, d2, flags=False)
            parts = p1 + p2
            for i in range(min(l1, l2)):
                y = -stem_h + i * gap
                parts.append(pt.rect(s1, y, s2 + sw, y + beam))
            for i in range(min(l1, l2), max(l1, l2)):
                y = -stem_h + i * gap
                if l1 > l2:
                    parts.append(pt.rect(s1, y, s1 + 0.55, y + beam))
                else:
                    parts.append(pt.rect(s2 + sw - 0.55, y, s2 + sw, y + beam))
            return parts, s1, s2, r2

        def equals(x):
            return [pt.rect(x, -0.75, x + 0.8, -0.63), pt.rect(x, -0.37, x + 0.8, -0.25)], x + 0.8

        figures = {
            "tripletFeel8th": ((1, 1), "q8", True),
            "tripletFeel16th": ((2, 2), (1, 0, 2, 0), True),
            "tripletDotted8th": ((1, 1), (1, 1, 2, 0), False),
            "tripletDotted16th": ((2, 2), (2, 1, 3, 0), False),
            "tripletScottish8th": ((1, 1), (2, 0, 1, 1), False),
            "tripletScottish16th": ((2, 2), (3, 0, 2, 1), False),
            "noTriplet": ((1, 1), (1, 0, 1, 0), False),
        }
        for name, (left, right, bracket) in figures.items():
            parts, _, _, x = pair(0.0, left[0], 0, left[1], 0)
            eq, x = equals(x + 0.5)
            parts += eq
            x += 0.6
            if right == "q8":
                p1, s1, r1 = note(x, 0, False)
                p2, s2, r2 = note(r1 + 0.6, 1, False)
                parts += p1 + p2
                first, last = s1, s2 + sw
            else:
                p, first, last, _ = pair(x, *right)
                parts += p
                last += sw
            top = -stem_h - 0.45
            mid = (first + last) / 2
            if bracket:
                parts += [pt.rect(first, top, mid - 0.4, top + 0.08), pt.rect(mid + 0.4, top, last, top + 0.08),
                          pt.rect(first, top, first + 0.08, top + 0.35), pt.rect(last - 0.08, top, last, top + 0.35)]
            anchors = {"LeftAnchor": at_point(mid, top + 0.04)}
            add(Glyph(name, parts, anchors=anchors))


def _frame(x0, y0, x1, y1, w):
    """A rectangular outline of stroke width w (outer edge on the given rectangle)."""
    outer = pt.rect(x0, y0, x1, y1)[0]
    inner = pt.polygon([(x0 + w, y0 + w), (x0 + w, y1 - w), (x1 - w, y1 - w), (x1 - w, y0 + w)])[0]
    return [outer, inner]


def _outline_triangle(x, base_y, side, w):
    h = side * math.sqrt(3) / 2
    outer = pt.polygon([(x, base_y), (x + side, base_y), (x + side / 2, base_y - h)])[0]
    # inner triangle, reversed, inset by the stroke width
    r_in = w * 2
    inner = pt.polygon([(x + r_in * 0.87, base_y - w), (x + side / 2, base_y - h + r_in),
                        (x + side - r_in * 0.87, base_y - w)])[0]
    return [outer, inner]


def _simile(n, hollow):
    parts = []
    for k in range(n):
        x = k * 0.9
        bar = [(x + 0.0, 0.9), (x + 0.35, 0.9), (x + 1.35, -0.9), (x + 1.0, -0.9)]
        if hollow:
            w = 0.08
            inner = [(bar[0][0] + 0.12, bar[0][1] - w), (bar[3][0] + 0.04, bar[3][1] + w),
                     (bar[2][0] - 0.12, bar[2][1] + w), (bar[1][0] - 0.04, bar[1][1] - w)]
            parts.append(pt.polygon(bar) + pt.polygon(inner))
        else:
            parts.append(pt.polygon(bar))
    parts.append(pt.ellipse(0.2, -0.55, 0.17, 0.17))
    parts.append(pt.ellipse((n - 1) * 0.9 + 1.15, 0.55, 0.17, 0.17))
    return parts
