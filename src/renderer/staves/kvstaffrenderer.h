#pragma once

#include <climits>

#include "events/rational.h"
#include "renderer/interfaces/textfontrole.h"
#include "renderer/staves/arcrecord.h"
#include "renderer/staves/beatlayoutrecord.h"
#include "renderer/staves/staffkind.h"

#include <QColor>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <algorithm>
#include <list>

class KVPainter;
class KVRendererStylesheet;
class RenderContext;
class SystemContext;

// The vertical extent of a part of a staff, y below the staff's top line (top <= bottom).
struct VerticalExtent
{
    int top = 0;
    int bottom = 0;

    // From the anchor's line up to top and down to bottom; the anchor's line is always in it.
    static VerticalExtent reaching(int top, int bottom)
    {
        return {std::min(0, top), std::max(0, bottom)};
    }

    bool operator==(const VerticalExtent&) const = default;
};

// The horizontal extent of a part of a staff, x from its anchor (left <= right).
struct HorizontalExtent
{
    int left = 0;
    int right = 0;

    // From the anchor left to left and right to right; the anchor is always in it.
    static HorizontalExtent reaching(int left, int right)
    {
        return {std::min(0, left), std::max(0, right)};
    }

    bool operator==(const HorizontalExtent&) const = default;
};

// What KVStaffRenderer::drawBar draws of a bar's frame besides its bar lines and repeat signs.
struct BarFrameParts
{
    bool staffLines = true;
    bool clef = false;
    bool keySignature = false;
    bool timeSignature = false;
    // Where the time signature's centre stands, from the bar's left edge, on every staff of the
    // system (timeSignatureColumn over its staves); INT_MIN leaves it after this staff's own
    // clef and key.
    int timeColumn = INT_MIN;
};

namespace kv {
class Bar;
class MasterBar;
class Note;
class ScoreCursor;
class TimeSignature;
class Track;
} // namespace kv

// The abstract base of every staff renderer. A staff renderer lays out and draws one staff of
// one track inside one system (a SystemContext): the staff lines and bar frame, clef, key and
// time signatures, the beats and the marks that span beats. Every system owns one renderer per
// staff kind (StaffKind) and makes the staff current before it calls an operation; the
// renderer reads the current staff back from the system.
//
// The virtual operations are declared in the order of the staff-renderer interface. Geometry is in
// pixels of the unscaled system; ls is lineSpacing(). A staff position ("line") counts half line
// spacings down from the top staff line. The staff, clef, key and time extent operations return the
// extent as a widening of (0, 0) would give it: most include 0 (the tablature's staffExtent is its
// own extent); a caller that widens bounds of its own combines the result with them (min of the
// lower bounds, max of the upper ones). The beat extents (beatHorizontalExtent, beatVerticalExtent)
// still widen the bounds they are given. GUI thread only.
class KVStaffRenderer
{
public:
    // The system is not owned; scale is 1.0 for notation and 1.5 for tablature. The base does
    // not read the stylesheet: each concrete class applies the system's at the end of its own
    // constructor.
    KVStaffRenderer(SystemContext* system, float scale);
    virtual ~KVStaffRenderer();

    KVStaffRenderer(const KVStaffRenderer&) = delete;
    KVStaffRenderer& operator=(const KVStaffRenderer&) = delete;

    // The kind of staff the renderer draws.
    virtual StaffKind staffKind() const = 0;
    // The renderer's own part of a bar's layout cache. restoreBarLayout reads exactly
    // what saveBarLayout wrote and advances position past it.
    virtual void saveBarLayout(const kv::Bar* bar, QVector<int>& cache);
    virtual void restoreBarLayout(const kv::Bar* bar, const QVector<int>& cache, int& position);
    // The space size times the scale, truncated.
    virtual int lineSpacing() const;
    // Glyph metrics at the renderer's scale.
    virtual QPointF glyphLeftAnchor(int glyph) const;
    virtual QPointF glyphRightAnchor(int glyph) const;
    virtual QRectF glyphInkRect(int glyph) const;
    virtual QRectF glyphBox(int glyph) const;
    // Text metrics at scale 1.0.
    virtual QRectF textRect(TextFontRole role, const QString& text) const;
    virtual QRectF numberRect(TextFontRole role, int number) const;
    // A glyph at the renderer's scale with its ink origin at (x, y).
    virtual void drawGlyph(KVPainter* painter, double x, double y, int glyph, bool greyed) const;
    virtual void drawGlyph(KVPainter* painter, int x, int y, int glyph, bool greyed) const;
    // Text at scale 1.0 with the painter's current font.
    virtual void selectFont(TextFontRole role, KVPainter* painter) const;
    virtual void drawText(KVPainter* painter, double x, double y, const QString& text) const;
    virtual void drawNumber(KVPainter* painter, double x, double y, int number) const;
    // The staff draws bend marks, so the spacing keeps room for them.
    virtual bool drawsBends() const;
    // Registers the band elements of a bar's header and of the beats at an offset.
    virtual void collectBarHeaderBandElements(int staff, const kv::MasterBar* masterBar);
    virtual void collectBandElements(int staff, const utils::rational& offset, const kv::Bar* bar);
    // HTML for the debug tooltip.
    virtual QString debugHtml(const QPoint& position, int bar, int staff);
    // Builds the per-bar layout before placement.
    virtual void prepareNotes(const kv::Bar* bar);
    // The system's beat placement; placeBeat gives an offset's final x and the
    // staff's top-line y.
    virtual void beginPlacement();
    virtual void placeBeat(const kv::Bar* bar, const utils::rational& offset, int x, int y);
    virtual void endPlacement();
    // Vertical extent of the bar's staff, and of its lines alone.
    virtual VerticalExtent staffExtent(const kv::Bar* bar);
    virtual VerticalExtent linesExtent(const kv::Bar* bar);
    // Staff lines, clef glyph and the staff position of the clef's left anchor.
    virtual int lineCount(const kv::Bar* bar) const;
    virtual int clefGlyph(const kv::Bar* bar) const;
    virtual int clefLine(const kv::Bar* bar) const;
    // The glyph of a clef and the line its sign marks (half spaces down from the top line).
    static int glyphOfClef(int clef);
    static int lineOfClef(int clef);
    // The octave marked by an 8 or 15 at the bar's clef: the bar's ottava, else the clef's own
    // octave (1 and 2 below, -1 and -2 above); a treble clef of an instrument written an octave
    // above its sound (a guitar) carries the 8 below.
    static int clefOctaveMark(const kv::Bar* bar);
    // Scale of that 8 or 15.
    static constexpr float ClefOctaveMarkScale = 0.6f;
    // Horizontal extent of a voice's beats at an offset (left <= 0), the room they need
    // before it and their drawing length.
    virtual void beatHorizontalExtent(const utils::rational& offset, const kv::Bar* bar, int voice,
                                      int* left, int* right, int* lead, utils::rational* length);
    // Vertical extents of a voice's beats at an offset, four values the stacking reads.
    virtual void beatVerticalExtent(const utils::rational& offset, const kv::Bar* bar, int voice,
                                    int* a, int* b, int* c, int* d);
    // Extents of the clef, key signature and time signature.
    virtual HorizontalExtent clefWidth(const kv::Bar* bar);
    virtual VerticalExtent clefHeight(const kv::Bar* bar);
    virtual HorizontalExtent keySignatureWidth(const kv::Bar* bar);
    virtual VerticalExtent keySignatureHeight(const kv::Bar* bar);
    virtual HorizontalExtent timeSignatureWidth(const kv::Bar* bar);
    virtual VerticalExtent timeSignatureHeight(const kv::Bar* bar);
    // The note drawn at a staff position, or null.
    virtual kv::Note* noteAt(const utils::rational& offset, const kv::Bar* bar, int voice,
                             int line);
    // The staff position of a note.
    virtual int lineOfNote(const kv::Note* note);
    // Y of line 0 below the staff's top.
    virtual int lineZeroOffset();
    // Called for each staff right after its arc list was emptied by a recompute.
    virtual void prepareBandPass(const kv::Track* track, int x, int y);
    // Horizontal extent of a head of a note value.
    virtual HorizontalExtent headExtent(int noteValue);
    // Reads the staff keys; the relayout level (6 when nothing changed, lower means more).
    virtual int applyStylesheet(const KVRendererStylesheet* stylesheet);
    // The bar frame (staff lines, bar lines, clef, key and time signatures, repeat signs);
    // kvnotationframes.cpp.
    virtual void drawBar(KVPainter* painter, const kv::Bar* bar, int x, int y, int width,
                         BarFrameParts parts);
    // Where drawBar with these parts would centre the bar's time signature, from the bar's left
    // edge, after the clef and key it draws; INT_MIN when it draws none (kvnotationframes.cpp).
    virtual int timeSignatureColumn(const kv::Bar* bar, BarFrameParts parts);
    // The marks that span the bar's beats.
    virtual void drawBarMarks(KVPainter* painter, const kv::Bar* bar, int x0, int y0,
                              bool greyedPass);
    // A beat, the cursor on it, and its rectangle. isCursorStaff is nonzero on the
    // staff the cursor stands on.
    virtual void drawBeat(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                          const utils::rational& offset, const kv::Bar* bar, int x0, int y0,
                          bool greyedPass);
    virtual void drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                            const utils::rational& offset, const kv::Bar* bar, int x0, int y0);
    virtual QRectF beatRect(const kv::ScoreCursor* cursor, int isCursorStaff,
                            const utils::rational& offset, const kv::Bar* bar, int x0, int y0);
    // Called for each staff before the system draws it, after its arc list was emptied.
    virtual void prepareDrawing(KVPainter* painter, const kv::Track* track, int x, int y);
    // The bends, ties, slurs and other arcs of the track's staff in the system.
    virtual void drawBendsAndArcs(KVPainter* painter, const kv::Track* track, int x, int y);
    // Staff position at a y below the top line, and back.
    virtual int lineAtY(int y);
    virtual int yOfLine(int line);
    // Fingering glyphs of a left-hand and a right-hand finger.
    virtual int leftFingeringGlyph(int finger) const;
    virtual int rightFingeringGlyph(int finger) const;
    // Beaming of one voice of a bar by its time signature.
    virtual void barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records);

    // The system that owns the renderer, and the renderer core's glyphs, text and view values
    // (null without a system).
    SystemContext* system() const { return m_system; }
    RenderContext* context() const;
    float scale() const { return m_scale; }

    // The beat layout records of the last bar laid out, one vector per voice.
    const BeatLayoutVoices& voices() const { return m_voices; }
    // Fills the four voice vectors of a bar and groups every voice that has beats:
    // barRhythmicLayout (which a renderer may override), then groupTuplets,
    // fitBeamsToTuplets and groupGraceNotes.
    void buildBeatLayouts(const kv::Bar& bar);
    // The other grouping steps, on one voice vector (the renderer's own or a caller's).
    static void groupTuplets(BeatLayoutRecords& records);
    static void fitBeamsToTuplets(BeatLayoutRecords& records);
    static void groupGraceNotes(BeatLayoutRecords& records);

    // The arc list, in insertion order; producers append at the back.
    std::list<ArcRecord>& arcs() { return m_arcs; }
    void clearArcs() { m_arcs.clear(); }

    // Bend marks and arc drawing (kvnotationarcs.cpp). The bend marks draw in the colour of the
    // painter's current pen and leave its pen as they found it.
    // Every arc of the list, in order, as a filled crescent, with its count at its middle.
    void drawArcs(KVPainter* painter);
    // A curved arrow from (x, y) ending with a downward head at (x + dx, y + dy).
    void drawBendReleaseArrow(KVPainter* painter, double x, double y, double dx, double dy);
    // A curved arrow from (x, y + dy) ending with an upward head at (x + dx, y), the amount
    // label above the head.
    void drawBendUpArrow(KVPainter* painter, double x, double y, double dx, double dy, int amount,
                         bool drawLabel);
    // A straight arrow with an upward head at to and the amount label above it.
    void drawBendStraightArrow(KVPainter* painter, const QPointF& from, const QPointF& to,
                               int amount, bool drawLabel, bool dotted);
    void drawDottedLine(KVPainter* painter, const QPointF& from, const QPointF& to);
    // A bend amount in hundredths of a tone, rounded down to quarter tones: "full", "½", "1¼".
    static QString bendAmountText(int amount);

    // Staff style values, as the last applyStylesheet read them.
    float repeatWidth() const { return m_repeatWidth; }
    float repeatSpace() const { return m_repeatSpace; }
    const QColor& staffLinesColor() const { return m_staffLinesColor; }
    const QColor& barLinesColor() const { return m_barLinesColor; }
    bool showTupletDenominator() const { return m_showTupletDenominator; }
    int tupletMode() const { return m_tupletMode; }
    bool hideMultipleTiedNotes() const { return m_hideMultipleTiedNotes; }
    int fingeringMode() const { return m_fingeringMode; }
    int leftFingeringMode() const { return m_leftFingeringMode; }
    int hopoMode() const { return m_hopoMode; }
    bool drawSlOnSlides() const { return m_drawSlOnSlides; }
    bool drawTimeSignatureC() const { return m_drawTimeSignatureC; }
    // The pen of marks of greyed voices.
    const QPen& grayedPen() const { return m_grayedPen; }
    // A default pen in the grey of "Global/GrayedOpacity": (1 - opacity) x 255, clamped.
    static QPen greyPenFor(const KVRendererStylesheet* stylesheet);

protected:
    // Parts of the bar frame (kvnotationframes.cpp). Each signature part takes the running x
    // offset c from the bar's left edge and returns it advanced past what it drew. The time
    // signature ends at the latest at `reservedEnd`, the end of the room the bar keeps for its
    // signatures.
    void drawResizeHandle(KVPainter* painter, const kv::Bar* bar);
    int drawKeySignatureAt(KVPainter* painter, const kv::Bar* bar, int x, int y, int c,
                           bool timeFollows);
    int drawTimeSignatureAt(KVPainter* painter, const kv::Bar* bar, int x, int y, int c,
                            bool afterSignature, int reservedEnd, int column = INT_MIN);
    // How far the time signature's ink reaches right of the x its rows are centred on
    // (kvnotationframes.cpp).
    int timeSignatureHalfWidth(const kv::Bar* bar);
    // x from the bar's left edge after the clef drawn at its start, where the key begins (the
    // key follows) or the time signature's centre (kvnotationframes.cpp).
    int clefAdvance(const kv::Bar* bar, bool keyFollows);
    // The glyph a time signature is drawn with instead of its digits (common or cut time), 0 for
    // digits.
    int timeSignatureSymbol(const kv::TimeSignature& ts) const;

    SystemContext* m_system;
    float m_scale;
    float m_repeatWidth = 0.0f;
    float m_repeatSpace = 0.0f;
    QColor m_staffLinesColor;
    QColor m_barLinesColor;
    bool m_showTupletDenominator = false;
    int m_tupletMode = 0;
    bool m_hideMultipleTiedNotes = false;
    int m_fingeringMode = 0;
    int m_leftFingeringMode = 0;
    int m_hopoMode = 0;
    bool m_drawSlOnSlides = false;
    bool m_drawTimeSignatureC = false;
    BeatLayoutVoices m_voices;
    std::list<ArcRecord> m_arcs;
    QPen m_grayedPen;
};

// --- Cursor colour (defined in kvnotationcursor.cpp) ---
// The one colour the staff renderers fill the edit cursor with; the system's cursor drawing
// sets it from the cursor's voice before it asks a staff renderer to draw the cursor.
QColor& cursorColor();
