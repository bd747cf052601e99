/*
 * Gives names to the integers that the glyph calls of KVPainter and KVGlyphSource take as int or
 * unsigned. The enum is unscoped with int underneath, so a name goes to an int parameter without a
 * cast, while the namespace keeps short names such as half and flag out of the global scope. The
 * ids have no gaps, and each number must go on naming the same font glyph, since the number alone
 * is passed on.
 */
#pragma once

// The glyph ids of the music font (0 to 192) under the element names they draw. Grace ids, the
// grace-size copies, end in "Grace"; mirrored ids, the upside-down copies, in "Mirrored". Names
// that begin with a digit are spelled out ("8va" is ottava8va, "16thRest" sixteenthRest).
namespace Glyph {

// clang-format off
enum Id : int
{
    // sharp to natural (5 to 9) have their grace copies 37 higher in the same order: flat 7 pairs
    // with flatGrace 44.
    CClef = 0, FClef = 1, GClef = 2, tabClef = 3, neutral = 4, sharp = 5, doubleSharp = 6,
    flat = 7, doubleFlat = 8, natural = 9, DeadNote = 10, harmonic = 11, emptyHarmonic = 12,
    // cross to wholeMute (13 to 30) have their grace copies 43 higher in the same order: halfHit
    // 23 pairs with halfHitGrace 66.
    cross = 13, strongCross = 14, chinaCross = 15, halfCross = 16, circleCross = 17,
    edgeCross = 18, whiteDiamond = 19, whiteTriangle = 20, blackTriangle = 21, quarterHit = 22,
    halfHit = 23, wholeHit = 24, quarterReturn = 25, halfReturn = 26, wholeReturn = 27,
    quarterMute = 28, halfMute = 29, wholeMute = 30, whole = 31, half = 32, quarter = 33,
    // The invalid heads follow whole, half and quarter 3 higher in the same order. The grace heads
    // run the other way, quarter first, so no single offset reaches them: whole 31 goes to 39,
    // quarter 33 to 37.
    invalidWhole = 34, invalidHalf = 35, invalidQuarter = 36, quarterGrace = 37, halfGrace = 38,
    wholeGrace = 39, flagGrace = 40, flagGraceMirrored = 41, sharpGrace = 42,
    doubleSharpGrace = 43, flatGrace = 44, doubleFlatGrace = 45, naturalGrace = 46, wholeRest = 47,
    halfRest = 48, quarterRest = 49, eighthRest = 50, sixteenthRest = 51, thirtySecondRest = 52,
    sixtyFourthRest = 53, flag = 54, flagMirrored = 55, crossGrace = 56, strongCrossGrace = 57,
    chinaCrossGrace = 58, halfCrossGrace = 59, circleCrossGrace = 60, edgeCrossGrace = 61,
    whiteDiamondGrace = 62, whiteTriangleGrace = 63, blackTriangleGrace = 64, quarterHitGrace = 65,
    halfHitGrace = 66, wholeHitGrace = 67, quarterReturnGrace = 68, halfReturnGrace = 69,
    wholeReturnGrace = 70, quarterMuteGrace = 71, halfMuteGrace = 72, wholeMuteGrace = 73,
    // The digits are consecutive, so digit_0 + n is the glyph of n for 0 to 9: 7 gives 82.
    augmentationDot = 74, digit_0 = 75, digit_1 = 76, digit_2 = 77, digit_3 = 78, digit_4 = 79,
    digit_5 = 80, digit_6 = 81, digit_7 = 82, digit_8 = 83, digit_9 = 84, timeSignatureC = 85,
    timeSignatureCBarre = 86, PM = 87, LetRing = 88, letRingThroughout = 89, ottava8va = 90,
    ottava8vb = 91, ottava15ma = 92, ottava15mb = 93, accel = 94, rall = 95, Coda = 96, Segno = 97,
    Fine = 98, DaCapo = 99, DCalCoda = 100, DCalDoubleCoda = 101, DCalFine = 102, DaSegno = 103,
    DaSegnoSegno = 104, DSalCoda = 105, DSalDoubleCoda = 106, DSSalCoda = 107,
    DSSalDoubleCoda = 108, DSalFine = 109, DSSalFine = 110, DaCoda = 111, DaDoubleCoda = 112,
    tremoloPicking = 113, tremoloPickingDouble = 114, tremoloPickingQuad = 115, trill = 116,
    missing = 117, ForceBreakLine = 118, PreventBreakLine = 119, OpenParenthesis = 120,
    CloseParenthesis = 121, OpenParenthesisGhost = 122, CloseParenthesisGhost = 123, ppp = 124,
    pp = 125, p = 126, mp = 127, mf = 128, f = 129, ff = 130, fff = 131, simileMark = 132,
    simileMarkDouble = 133, invalidSimileMark = 134, invalidSimileMarkDouble = 135,
    OpenParenthesisFreeTime = 136, CloseParenthesisFreeTime = 137, Freetime = 138,
    // The mirrored fermatas sit 3 above the upright ones: FermataLong 141, FermataLongMirrored
    // 144.
    FermataShort = 139, FermataMedium = 140, FermataLong = 141, FermataShortMirrored = 142,
    FermataMediumMirrored = 143, FermataLongMirrored = 144, Grupetto = 145, GrupettoInverted = 146,
    Mordent = 147, MordentUpper = 148, arpeggio = 149, slashHead = 150, slashWholeHead = 151,
    SlashDeadNote = 152, pickStrokeUp = 153, pickStrokeDown = 154, Fingering_p = 155,
    Fingering_i = 156, Fingering_m = 157, Fingering_a = 158, Fingering_c = 159, Fingering_t = 160,
    // Unlike digit_0, Fingering_0 comes after its run. Fingering_1 + n - 1 holds for 1 to 5 only;
    // for 0 it would give 163, which is Fingering_o.
    Fingering_x = 161, Fingering_e = 162, Fingering_o = 163, Fingering_1 = 164, Fingering_2 = 165,
    Fingering_3 = 166, Fingering_4 = 167, Fingering_5 = 168, Fingering_0 = 169, staccato = 170,
    staccatissimo = 171, tenuto = 172, strongAccent = 173, accentuated = 174, glissando = 175,
    portamento = 176, degree = 177, oSlash = 178, triangle = 179, rasgueado = 180, slide = 181,
    systemSeparator = 182, BarMute = 183, tripletFeel8th = 184, tripletFeel16th = 185,
    tripletDotted8th = 186, tripletDotted16th = 187, tripletScottish8th = 188,
    tripletScottish16th = 189, noTriplet = 190, blackSquare = 191, whiteSquare = 192,
};
// clang-format on

// Ids above this have no metrics and are not drawn.
constexpr int LastId = 192;

} // namespace Glyph
