/*
 * Turns musical positions into pixel rectangles and lines, without drawing or keeping state. Piano
 * and fretboard functions read fixed tables, and the range checks in pianoKey() and fretCentre()
 * come before the lookups. The percussion list works in two steps: layoutUnpitched() writes each
 * entry's rect, and cursorMarks() later builds its frames from those rects.
 */
#include "widgets/keyboardgeometry.h"

#include <cmath>

namespace KeyboardGeometry {

namespace {

// White-key index within the octave of each pitch class from C.
constexpr int WhiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool Black[12] = {false, true,  false, true,  false, false,
                            true,  false, true,  false, true,  false};

constexpr int HeadWidth = 10;
constexpr int ColumnGap = 10;
constexpr int ClefHeight = 20;
// The least height of the band of labels below the staff.
constexpr int LabelBand = 100;

} // namespace

// Key 61 is 49 above the lowest: octave 4, pitch class 1, so index 4 * 7 + 0 = 28 and black.
std::optional<PianoKey> pianoKey(int midiKey)
{
    if (midiKey < LowestPianoKey || midiKey > HighestPianoKey)
        return std::nullopt;
    const int c = midiKey - LowestPianoKey;
    return PianoKey{(c / 12) * WhiteKeysPerOctave + WhiteIndex[c % 12], Black[c % 12]};
}

QRect pianoMarker(const PianoKey& key)
{
    if (key.black)
        return QRect(key.index * WhiteKeyWidth + 10, 20, 4, 4);
    return QRect(key.index * WhiteKeyWidth + 4, 46, 4, 4);
}

QRect middleCMark()
{
    // Key 60 has index 28, and 28 * 12 + 4 = 340, the same x as its marker, ten pixels higher.
    return QRect(340, 36, 4, 4);
}

// With six strings, string 0 gets row 5 (y 74) and string 5 gets row 0 (y 6). The string must be
// below the count, and the count at most MaxStrings.
int stringY(int string, int stringCount)
{
    return StringRows[stringCount - 1 - string];
}

// The fret must lie in 0 to MaxFret, as it indexes the table unchecked. In a view 626 wide, fret 1
// is at 34, or 592 mirrored.
int fretX(int fret, int width, bool leftHanded)
{
    const int x = FretCentres[fret];
    return leftHanded ? width - x : x;
}

std::optional<QPoint> fretCentre(int fret, int string, int stringCount, int width, bool leftHanded)
{
    // Strings beyond the eighth have no row, so they get no marker.
    const int strings = qMin(stringCount, MaxStrings);
    if (fret < 0 || fret > MaxFret || string < 0 || string >= strings)
        return std::nullopt;
    return QPoint(fretX(fret, width, leftHanded), stringY(string, strings));
}

QRect fretMarker(const QPoint& centre)
{
    return QRect(centre - QPoint(7, 7), QSize(FretMarkerSize, FretMarkerSize));
}

CapoBars capoBars(const Capo& capo, int stringCount, int width, bool leftHanded,
                  bool shortDroneString)
{
    CapoBars bars;
    const int n = qMin(stringCount, MaxStrings);
    if (n <= 0)
        return bars;
    const qreal top = StringRows[0];
    if (capo.fret >= 1 && capo.fret <= MaxFret) {
        const qreal x = fretX(capo.fret, width, leftHanded);
        bars.capo = QLineF(x, top, x, StringRows[n - 1] + 2);
    }
    // A partial capo at 3 behind a full capo at 2 stands at fret 5, where a short drone string is
    // still left free.
    const int partialAt = capo.fret + capo.partialFret;
    if (capo.partialFret == 0 || partialAt < 0 || partialAt > MaxFret)
        return bars;
    const qreal x = fretX(partialAt, width, leftHanded);
    const bool droneFree = shortDroneString && partialAt <= DroneStringFirstFret;
    int runStart = -1;
    // Runs one step past the last string so that a run reaching it is closed too. On six strings
    // with strings 1 to 3 covered, the run closes at s = 4 and its bar goes from y 33 to 61 + 2 =
    // 63.
    for (int s = 0; s <= n; ++s) {
        const bool covered =
            s < n && (capo.partialStrings & (1u << s)) != 0 && !(s == 0 && droneFree);
        if (covered && runStart < 0)
            runStart = s;
        if (!covered && runStart >= 0) {
            // From the run's highest row down to its lowest.
            bars.partial.emplace_back(x, stringY(s - 1, n), x, stringY(runStart, n) + 2);
            runStart = -1;
        }
    }
    return bars;
}

// The entries must already be in display order. Five lines give h = 120, labels from y 110 and,
// with the least band of 100, a height of 220; a 150-pixel label raises that to 270.
UnpitchedLayout layoutUnpitched(std::vector<UnpitchedEntry>& entries, int staffLineCount,
                                const GlyphRatio& glyphRatio, qreal longestLabel)
{
    UnpitchedLayout layout;
    const int lines = qMax(1, staffLineCount);
    const int h = (lines - 1) * StaffLineSpacing + 80;
    layout.labelTop = h - 10;
    const int band = qMax(LabelBand, int(std::ceil(longestLabel)));
    layout.labelLength = band;
    layout.height = h + band;
    for (int i = 0; i < lines; ++i) {
        const int y = StaffTop + i * StaffLineSpacing;
        layout.staffLines.emplace_back(StaffLeft, y, StaffRight, y);
    }
    qreal x0 = 10;
    if (const auto ratio = glyphRatio(QStringLiteral("neutral"))) {
        const qreal cw = ClefHeight * *ratio;
        layout.clef =
            QRectF(StaffLeft + (ClefHeight - cw) / 2, (h - ClefHeight) / 2, cw, ClefHeight);
        // Moves the first column clear of the clef.
        x0 = 50;
    }
    for (UnpitchedEntry& entry : entries) {
        UnpitchedColumn column;
        const int p = entry.staffPosition;
        qreal gw = HeadWidth;
        if (const auto ratio = glyphRatio(entry.glyphName)) {
            gw = HeadWidth * *ratio;
            column.hasGlyph = true;
            // Positions step by 5 pixels, with 0 on the top line and negatives above it. Ledgers
            // sit on even positions, so an odd one rounds toward the staff: -3 draws one at y 30,
            // -4 draws two at 20 and 30, and -1 draws none.
            for (int v = p + (p % 2 != 0 ? 1 : 0); v <= -1; v += 2) {
                const int y = StaffTop + 5 * v;
                column.ledgers.emplace_back(int(x0 - 3), y, int(x0 + gw + 3), y);
            }
        }
        // One step up from the position centres the 10-pixel head on it.
        column.head = QRectF(x0, StaffTop + 5 * (p - 1), gw, HeadHeight);
        column.labelEnd = QPointF(x0 + gw / 2, layout.labelTop);
        // Ends at x0 + gw + 4, one pixel short of the next column's rect.
        entry.rect = QRectF(x0 - 5, 0, gw + 9, h + band - 1);
        layout.columns.push_back(std::move(column));
        x0 += gw + ColumnGap;
    }
    return layout;
}

CursorMarks cursorMarks(const std::vector<UnpitchedEntry>& entries, int cursorLine)
{
    CursorMarks marks;
    // Chosen so that entry 0 does not count as following an earlier match.
    int previous = -2;
    for (int i = 0; i < int(entries.size()); ++i) {
        const UnpitchedEntry& entry = entries[i];
        if (entry.staffPosition != cursorLine)
            continue;
        // Matches at 2, 3 and 5 give two frames, 2 to 3 and 5 alone, but three numbers. Only
        // direct neighbours merge.
        if (i == previous + 1 && !marks.frames.empty()) {
            QRectF& frame = marks.frames.back();
            frame.setRight(entry.rect.right());
            frame.setBottom(entry.rect.bottom());
        } else {
            marks.frames.push_back(entry.rect);
        }
        marks.numbers.emplace_back(entry.variationNumber, entry.rect);
        previous = i;
    }
    return marks;
}

} // namespace KeyboardGeometry
