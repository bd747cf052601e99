#pragma once

#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/kvtablaturerhythm.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace kv {
class Beat;
} // namespace kv

// The tablature and slash staff of a stringed track (staff kind 4, scale 1.5): one line per
// string, the top line the highest string. Each system owns one and makes the staff current
// before every call; "slash staff" means the current staff's view type is slash (4).
//
// Code is spread over:
//   kvstringedtablaturerenderer.cpp  object, style keys, metrics, bar frame, fret numbers and
//                                    the tablature beat
//   kvtablaturebends.cpp             bends, slides, hammer-on marks and tie arcs
//   kvtablaturetexts.cpp             band elements: technique texts, capo, bank changes,
//                                    fermatas
//   kvtablaturecursor.cpp            cursor marks and the debug tooltip
//   kvtablaturerhythm.cpp            rhythm lanes and slash rhythm (stems, beams, brackets)
//   kvtablatureslash.cpp             slash heads, rests and dots; beat extents
// GUI thread only.
class KVStringedTablatureRenderer : public KVStaffRenderer
{
public:
    // The TablatureNotation values read by applyStylesheet; all zero before the first one.
    struct Style
    {
        float maxBendExpansionFactor = 0.0f;
        bool forceRhythm = false;
        bool extendRhythm = false;
        bool tiedNotesAsGhostNotes = false;
        bool capoRelativeFrets = false;
        bool slashStemDown = false;
        bool circleAroundHalfAndWhole = false;
        bool noBarLineForSlashes = false;
        bool minimalHarmonicInformation = false;
        bool colorFretNumbers = false;
        bool clefAtEachSystemStart = false;
        int deadNoteLetter = 0;
        // Int keys stored as "not 0": fingerings in the lanes below the staff.
        bool rightFingeringBelow = false;
        bool leftFingeringBelow = false;
        bool drawSecondTrillNote = false;
        // Per voice: 0 rhythm above the tablature, 1 below, anything else not drawn.
        int rhythmPlacement1 = 0;
        int rhythmPlacement2 = 0;
        int rhythmPlacement3 = 0;
        int rhythmPlacement4 = 0;
    };

    // Applies the stylesheet of the system's renderer.
    explicit KVStringedTablatureRenderer(SystemContext* system);
    ~KVStringedTablatureRenderer() override;

    const Style& style() const { return m_style; }

    // Staff-renderer operations (see KVStaffRenderer).
    StaffKind staffKind() const override;
    bool drawsBends() const override;
    void collectBarHeaderBandElements(int staff, const kv::MasterBar* masterBar) override;
    void collectBandElements(int staff, const utils::rational& offset, const kv::Bar* bar) override;
    QString debugHtml(const QPoint& position, int bar, int staff) override;
    // The lines with half a spacing above and below, and 2.5 spacings more on each side
    // that shows a rhythm lane with a non-empty voice.
    VerticalExtent staffExtent(const kv::Bar* bar) override;
    VerticalExtent linesExtent(const kv::Bar* bar) override;
    // The string count of the bar's track; 6 without one.
    int lineCount(const kv::Bar* bar) const override;
    int clefGlyph(const kv::Bar* bar) const override;
    int clefLine(const kv::Bar* bar) const override;
    HorizontalExtent clefWidth(const kv::Bar* bar) override;
    HorizontalExtent timeSignatureWidth(const kv::Bar* bar) override;
    // The note of a voice's beat at offset on the string of a line.
    kv::Note* noteAt(const utils::rational& offset, const kv::Bar* bar, int voice,
                     int line) override;
    // String count - 1 - the note's string.
    int lineOfNote(const kv::Note* note) override;
    // Half the width of "99" in the fret font on either side.
    HorizontalExtent headExtent(int noteValue) override;
    int applyStylesheet(const KVRendererStylesheet* stylesheet) override;
    // The clef only in the score's first bar or, with the clef at each system start, in
    // the system's first bar; a slash staff gets a grey middle line and no clef or key.
    void drawBar(KVPainter* painter, const kv::Bar* bar, int x, int y, int width,
                 BarFrameParts parts) override;
    int timeSignatureColumn(const kv::Bar* bar, BarFrameParts parts) override;
    // The tablature beat, or the slash beat on a slash staff and for slashed beats.
    void drawBeat(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                  const utils::rational& offset, const kv::Bar* bar, int x, int y,
                  bool greyedPass) override;
    // The slash head of a beat on a slash staff, or of a slashed beat in the tablature.
    void drawSlashBeat(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                       const utils::rational& offset, const kv::Bar* bar, int x, int y,
                       bool greyedPass);
    // The cursor rectangle, or the marks of the notes sharing the cursor note's pitch.
    void drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int active,
                    const utils::rational& offset, const kv::Bar* bar, int x, int y) override;
    // The cursor rectangle of a beat position; empty for an inactive tablature cursor.
    QRectF beatRect(const kv::ScoreCursor* cursor, int active, const utils::rational& offset,
                    const kv::Bar* bar, int x, int y) override;
    int lineAtY(int y) override;
    int yOfLine(int line) override;
    // Pick strokes and, for a track view alone, bank changes and fermatas (slash staves).
    virtual void collectSlashBandElements(int staff, const utils::rational& offset,
                                          const kv::Bar* bar);
    // Technique texts, fingerings and the other band elements of a tablature staff.
    virtual void collectTablatureBandElements(int staff, const utils::rational& offset,
                                              const kv::Bar* bar);

    // Staff and rhythm lanes.
    bool isSlashStaff() const;
    // The current track shows no standard notation, or the rhythm is forced.
    bool rhythmShown() const;
    // The placement of a voice 0..3 (-1 for other indices).
    int rhythmPlacement(int voice) const;
    bool rhythmBelow(int voice) const;
    bool rhythmAbove(int voice) const;
    // Voice indices whose placement equals placement, in voice order.
    std::vector<int> voicesAtPlacement(int placement) const;
    // y of a string below the staff's top line y.
    int stringY(int y, const kv::Bar* bar, int string) const;

    // Fret numbers.
    // The fret shown for a note (its trill fret when trill), relative to a partial capo
    // holding its string when capo-relative frets are on.
    int displayedFret(const kv::Note* note, bool trill) const;
    // The text of a note: the dead-note letter, the fret, "<fret>" for a natural harmonic;
    // in parentheses for a tie destination or a ghost note.
    QString fretText(const kv::Note* note) const;
    // Whether a tied note's number is left out.
    bool isHiddenTieDestination(const kv::Note* note) const;
    // The rest glyph of a note value; Glyph::missing for other values.
    static int restGlyph(int noteValue);
    // The fret-number colour of a voice 0..3 (black for other indices).
    static QColor voiceColor(int voice);
    // The tablature beat: fret numbers, rests, articulations and the marks across voices.
    void drawTablatureBeat(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                           const utils::rational& offset, const kv::Bar* bar, int x, int y,
                           bool greyedPass);
    // Where drawTablatureBeat put its cross-voice marks, for the tests.
    struct BeatMarks
    {
        // Bounding box of the fret numbers (integer pixels); empty without notes.
        QRect fretBox;
        int lowestString = -1;
        int highestString = -1;
        // Brush or arpeggio: its x, top and bottom; hasMark false without one.
        bool hasMark = false;
        bool arpeggio = false;
        bool up = false;
        int markX = 0;
        int markTop = 0;
        int markBottom = 0;
        // The circle around half and whole notes.
        bool circle = false;
        QRectF circleRect;
    };
    const BeatMarks& lastBeatMarks() const { return m_lastMarks; }

    // Bends, slides, hammer-on marks and ties (kvtablaturebends.cpp).
    // The height of a bend amount in hundredths of a tone.
    int bendHeight(int amount) const;
    // Appends an arc unless an equal one is listed; an equal one stays greyed only when both
    // are.
    void addArc(const ArcRecord& arc);
    // One mark of a bend arrow, drawn with the base renderer's bend marks: Up a curved arrow
    // with an upward head (labelled with amount when label), Release a curved arrow with a
    // downward head, Straight a straight arrow with an upward head (labelled likewise), Dotted
    // a dotted line; from the tail to the head.
    struct BendArrow
    {
        enum Kind
        {
            Up,
            Release,
            Straight,
            Dotted
        };
        Kind kind = Up;
        QPointF from;
        QPointF to;
        int amount = 0;
        bool label = false;
        bool operator==(const BendArrow&) const = default;
    };
    // Where the clef is drawn and clefWidth gives it room: the score's first bar, and a
    // system's first bar when the style shows the clef at each system start.
    bool drawsClefAt(const kv::Bar* bar) const;
    // The arrows of a beat's bent notes (and of notes tied on from a bend of the previous
    // system) on the staff whose top line is at y.
    std::vector<BendArrow> bendArrows(const kv::Beat* beat, int y) const;
    void drawBends(KVPainter* painter, const kv::Beat* beat, int y, bool reduced);
    void drawSlides(KVPainter* painter, const kv::Note* note, const QRectF& fretRect, int y,
                    int stringCount, bool reduced);
    void drawHammerOnMarks(int y, const kv::Beat* beat, bool reduced);
    void drawTieArcs(const kv::Note* note, int left, int right, int bottom, bool reduced);

    // Rhythm lanes and slash rhythm (kvtablaturerhythm.cpp), slash heads and beat extents
    // (kvtablatureslash.cpp).
    // The room of a voice's beat: its fret numbers and their marks, a rest or a slash head.
    void beatHorizontalExtent(const utils::rational& offset, const kv::Bar* bar, int voice,
                              int* left, int* right, int* lead, utils::rational* length) override;
    // Relative to the top line, top 0 and bottom the lower extent; top2 and bottom2 widened
    // by the rhythm lanes in use and the bends of the beat's notes.
    void beatVerticalExtent(const utils::rational& offset, const kv::Bar* bar, int voice, int* top,
                            int* bottom, int* top2, int* bottom2) override;
    // The rhythm lanes of the bar, or its slash rhythm on a slash staff.
    void drawBarMarks(KVPainter* painter, const kv::Bar* bar, int x0, int y0,
                      bool greyedPass) override;
    // Beams by each record's own note value and rest flag (merged lanes show other values
    // than their beats).
    void barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records) override;
    // What drawBarMarks draws for the bar with its top line at y, in one of the two passes.
    KVTablatureRhythm::BarRhythm barRhythm(const kv::Bar* bar, int y, bool greyedPass);
    // The voices whose beats a lane compares: every lane voice in multi-voice editing or when
    // every voice is active, else the active voice.
    int laneVoiceMask(const std::vector<int>& laneVoices) const;
    // Where a lane's stems start: one spacing above the top line (placement 0) or below the
    // bottom line (placement 1).
    int laneStart(const kv::Bar* bar, int y, int placement) const;
    // The head glyph of a slash beat: the dead-note slash when every note is dead, else by the
    // beat's note value.
    static int slashHeadFor(const kv::Beat& beat);
    // The label of a tuplet bracket.
    QString tupletLabel(int enters, int times) const;

private:
    void addLaneRhythm(KVTablatureRhythm::BarRhythm& rhythm, const kv::Bar* bar, int y,
                       int placement, bool greyedPass);
    void addSlashRhythm(KVTablatureRhythm::BarRhythm& rhythm, const kv::Bar* bar, int y);
    // One bracket at y for each complete tuplet of the records whose first record `drawn`
    // accepts, from its first beat to its last; grace beats start none. Nested tuplets take y
    // and the brackets around them move a bracket's height further out.
    void addTupletBrackets(KVTablatureRhythm::BarRhythm& rhythm, const kv::Bar* bar,
                           const BeatLayoutRecords& records, int y, int direction, bool reduced,
                           const std::function<bool(size_t)>& drawn);
    void drawStemGroup(KVPainter* painter, const KVTablatureRhythm::GroupLayout& group);
    void drawTupletBracket(KVPainter* painter, const KVTablatureRhythm::Bracket& bracket);

private:
    // The beat at offset of a voice, graces and principal beats as the bar finds them.
    static kv::Beat* beatAt(const kv::Bar* bar, const utils::rational& offset, int voice);
    // Whether voice v is drawn at reduced emphasis.
    bool isReduced(int voice) const;
    void drawRest(KVPainter* painter, const kv::Beat* beat, int x, int y, bool reduced);
    void drawArticulations(KVPainter* painter, int accents, int ornament, int x, int y,
                           bool reduced);
    void drawTremolo(KVPainter* painter, const kv::Beat* beat, int x, int y, const kv::Bar* bar,
                     int lowestString, bool reduced);
    void drawBrushOrArpeggio(KVPainter* painter, const kv::Bar* bar, int y);
    // Band elements (kvtablaturetexts.cpp).
    void collectFingerings(int staff, const utils::rational& offset, const kv::Bar* bar,
                           const kv::Beat* beat);
    void collectBankChanges(int staff, const utils::rational& offset, const kv::Bar* bar);
    void collectFermatas(int staff, const kv::Bar* bar);

    Style m_style;
    BeatMarks m_lastMarks;
};
