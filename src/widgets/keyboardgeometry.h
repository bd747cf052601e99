#pragma once

#include "widgets/unpitchedentry.h"

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// Where the instrument view draws: the piano's keys, the fretboard's string rows and fret
// centres, the capo bars and the columns of the list of unpitched sounds. Plain numbers in view
// pixels (y downward), shared by the drawing and its tests. The fretboard pictures are drawn to
// the same rows and centres.
namespace KeyboardGeometry {

// Piano: nine copies of one octave picture of seven 12-pixel white keys, MIDI keys 12 to 119.
constexpr int PianoOctaves = 9;
constexpr int WhiteKeysPerOctave = 7;
constexpr int WhiteKeyWidth = 12;
constexpr int LowestPianoKey = 12;
constexpr int HighestPianoKey = 119;
constexpr int MiddleC = 60;

struct PianoKey
{
    // White-key index from the left; a black key has the index of the white key to its left.
    int index = 0;
    bool black = false;
};

// The key of a MIDI note; nothing for keys outside 12 to 119.
std::optional<PianoKey> pianoKey(int midiKey);
// The square of a key's marker circle: near the bottom of a white key, half way down a black
// one. A white key's shadow circle is one pixel larger.
QRect pianoMarker(const PianoKey& key);
// The small square outlined above the marker of middle C.
QRect middleCMark();

// Fretboard: room for eight strings and frets 0 (open) to 24.
constexpr int MaxStrings = 8;
constexpr int MaxFret = 24;
constexpr std::array<int, MaxStrings> StringRows = {6, 20, 33, 47, 61, 74, 88, 101};
constexpr std::array<int, MaxFret + 1> FretCentres = {8,   34,  84,  126, 164, 198, 231, 262, 291,
                                                      318, 344, 369, 393, 416, 437, 458, 478, 499,
                                                      519, 538, 556, 573, 588, 602, 616};
// The short drone string of a five-string banjo starts at this fret.
constexpr int DroneStringFirstFret = 5;
constexpr int FretMarkerSize = 14;

// The y of a string: string 0 lies on the lowest drawn row.
int stringY(int string, int stringCount);
// The x of a fret's centre in a view `width` wide, mirrored for a left-handed player.
int fretX(int fret, int width, bool leftHanded);
// The centre of a note's marker; nothing for a fret or string the board does not have.
std::optional<QPoint> fretCentre(int fret, int string, int stringCount, int width, bool leftHanded);
// The 14-pixel square of the marker around a centre.
QRect fretMarker(const QPoint& centre);

struct Capo
{
    int fret = 0;
    int partialFret = 0;
    // Bit s set when the partial capo covers string s.
    quint8 partialStrings = 0;
};

struct CapoBars
{
    // The full capo, across every string.
    std::optional<QLineF> capo;
    // The partial capo, one bar per run of neighbouring covered strings.
    std::vector<QLineF> partial;
};

// The capo bars of a fretboard. The short drone string is never covered by a partial capo that
// stands at or below the drone's first fret.
CapoBars capoBars(const Capo& capo, int stringCount, int width, bool leftHanded,
                  bool shortDroneString);

// List of unpitched sounds: staff lines every 10 pixels from y 40, across x 20 to 620.
constexpr int StaffTop = 40;
constexpr int StaffLineSpacing = 10;
constexpr int StaffLeft = 20;
constexpr int StaffRight = 620;
constexpr int HeadHeight = 10;

struct UnpitchedColumn
{
    // Where the note head is drawn.
    QRectF head;
    // Whether the music font has the head's glyph; without it only the label is drawn.
    bool hasGlyph = false;
    // Ledger lines above the staff.
    std::vector<QLineF> ledgers;
    // The label reads upward and ends at this point, centred on the column.
    QPointF labelEnd;
};

struct UnpitchedLayout
{
    // The bottom of the band above the labels.
    int labelTop = 0;
    // The room each label has, downward from labelTop, and the height of the whole picture.
    int labelLength = 0;
    int height = 0;
    std::vector<QLineF> staffLines;
    // Where the clef is drawn; nothing when the font has none.
    std::optional<QRectF> clef;
    // One per entry, in the entries' order.
    std::vector<UnpitchedColumn> columns;
};

// Width-to-height ratio of a music-font element; nothing when the font lacks it.
using GlyphRatio = std::function<std::optional<double>(const QString& element)>;

// Lays the entries out left to right and sets each entry's `rect` (its whole column).
// The label band below the staff is tall enough for the longest label (in pixels).
UnpitchedLayout layoutUnpitched(std::vector<UnpitchedEntry>& entries, int staffLineCount,
                                const GlyphRatio& glyphRatio, qreal longestLabel = 0);

struct CursorMarks
{
    // One frame per run of neighbouring entries on the cursor's line.
    std::vector<QRectF> frames;
    // The variation numbers written above those entries, with their columns.
    std::vector<std::pair<int, QRectF>> numbers;
};

CursorMarks cursorMarks(const std::vector<UnpitchedEntry>& entries, int cursorLine);

} // namespace KeyboardGeometry
