#pragma once

#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/notationbeatlayout.h"

#include <QLineF>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kv {
class Beat;
class BeatsAtOffset;
class MasterBar;
struct NoteName;
class Track;
} // namespace kv

// The staff renderer of standard notation; the system instantiates its three leaves (pitched,
// stringed and drum). It adds the StandardNotation style values and the extents and line
// mapping of a five-line staff. Staff positions include lineZeroOffset (0 except on drum
// staves with fewer than five lines). GUI thread only.
class KVStandardNotationRenderer : public KVStaffRenderer
{
public:
    // Runs the base constructor with scale 1.0, then applies the stylesheet of the system's
    // renderer.
    explicit KVStandardNotationRenderer(SystemContext* system);
    ~KVStandardNotationRenderer() override;

    bool drawsBends() const override;
    VerticalExtent staffExtent(const kv::Bar* bar) override;
    VerticalExtent linesExtent(const kv::Bar* bar) override;
    HorizontalExtent clefWidth(const kv::Bar* bar) override;
    VerticalExtent clefHeight(const kv::Bar* bar) override;
    HorizontalExtent keySignatureWidth(const kv::Bar* bar) override;
    VerticalExtent keySignatureHeight(const kv::Bar* bar) override;
    HorizontalExtent timeSignatureWidth(const kv::Bar* bar) override;
    VerticalExtent timeSignatureHeight(const kv::Bar* bar) override;
    int lineOfNote(const kv::Note* note) override;
    HorizontalExtent headExtent(int noteValue) override;
    int applyStylesheet(const KVRendererStylesheet* stylesheet) override;
    int lineAtY(int y) override;
    int yOfLine(int line) override;
    // The bar's notation records in its layout cache, written and read back in the same order
    // (kvnotationlayoutcache.cpp). Model objects are stored as score indexes.
    void saveBarLayout(const kv::Bar* bar, QVector<int>& cache) override;
    void restoreBarLayout(const kv::Bar* bar, const QVector<int>& cache, int& position) override;
    // The records at the drawing offset nearest to the point's x, voice by voice, and the bar's
    // master automations (kvnotationtooltip.cpp).
    QString debugHtml(const QPoint& position, int bar, int staff) override;

    // Glyph of a rest or a head of a note value (2 whole ... 10); missing for other values.
    static int headOrRestGlyph(int noteValue, bool rest);
    // The small head for a grace record, else headOrRestGlyph of the record.
    static int layoutGlyph(const NotationBeatLayout& record);
    // Flags beyond the first of a note value: 6 gives 1 ... 12 gives 7, otherwise 0.
    static int extraFlagCount(int noteValue);
    // Rest position in line spacings below line 0, by the record's note value and the line
    // count of the current track's staff.
    int restLine(const NotationBeatLayout& record) const;
    // True when the staff is silent for the whole bar: every voice that has beats holds one
    // rest as long as the bar. Such a bar shows a whole rest in its middle, whatever the time
    // signature (a bar of two whole notes or more keeps its written rest).
    static bool isSilentBar(const kv::Bar& bar);
    // Vertical room of a rest around its position, in line spacings.
    static void restSpan(const NotationBeatLayout& record, int* low, int* high);
    // The pen of staff lines: the staff-line colour (black while printing), width 0.
    QPen staffLinePen() const;
    // Heads stand on both sides of the stem: a second head on a line, or two lines less than
    // 2 apart.
    static bool hasDisplacedHeads(const NotationBeatLayout& record);
    // Heads of two voices at one offset cannot share a column: two of them are a second apart,
    // or on one line with different pitches, different heads or different dots, or with stems
    // the same way and different values or a beam, or one chord has a second (heads on both
    // sides of its stem) and the other not.
    static bool headsClash(const NotationBeatLayout& a, const NotationBeatLayout& b);
    // The head on a line of a stem-up record is drawn by a stem-down record of another voice at
    // the same offset: both have a head there and their heads do not clash (one head, two stems).
    static bool headDrawnByOtherVoice(const std::vector<NotationBeatLayout*>& here,
                                      const NotationBeatLayout& record, int line);

    // Notation records of the prepared bars (one entry per bar, replaced when the bar is
    // prepared again). noteLayout and restLayout find or append the record of (bar, voice,
    // offset); noteLayout adds the line (into backLines when it is taken) and clears the rest
    // flag, restLayout sets it.
    void removeBarEntry(const kv::Bar* bar);
    // Drops the records of every bar; the system prepares its bars again when it computes.
    void clearBarEntries() { m_barEntries.clear(); }
    // The track's bar at index on the system's current staff, or null.
    kv::Bar* currentStaffBar(const kv::Track* track, int index) const;
    NotationBeatLayout& noteLayout(const kv::Bar* bar, int voice, const utils::rational& offset,
                                   int line);
    NotationBeatLayout& restLayout(const kv::Bar* bar, int voice, const utils::rational& offset);
    // Lookups never create anything: null, or one of the two empty records.
    NotationBarEntry* barEntry(const kv::Bar* bar) const;
    NotationVoiceEntry* voiceEntry(const kv::Bar* bar, int voice) const;
    const NotationBeatLayout& layoutAt(const kv::Bar* bar, int voice,
                                       const utils::rational& offset) const;
    const NotationBeatLayout& layoutOfBeat(const kv::Beat* beat) const;
    const NotationBeatLayout& layoutOfNote(const kv::Note* note) const;
    bool hasLayout(const kv::Bar* bar, int voice, const utils::rational& offset) const;
    const NotationBeatLayout& layoutAtOffset(const utils::rational& offset, const kv::Bar* bar,
                                             int voice) const;
    const NotationBeatLayout& anyLayoutAtOffset(const utils::rational& offset,
                                                const kv::Bar* bar) const;
    // The beat's box in the system's current bar and staff.
    QRectF beatBox(const kv::Beat* beat) const;
    // The beat's bounds with its stem, in system coordinates.
    QRectF beatBounds(const kv::Bar* bar, int voice, const utils::rational& offset);
    const std::vector<std::unique_ptr<NotationBarEntry>>& barEntries() const
    {
        return m_barEntries;
    }

    // --- Heads, stems, beams and tuplets (kvnotationheads.cpp, kvnotationstems.cpp) ---
    // Places every voice's rest or chord at an offset whose x is known: head rectangles
    // (system coordinates, y including the staff y given), head extents, stem x and the
    // top-line and bottom-line y (relative to the staff top). Cross-voice alignment last.
    void placeBeat(const kv::Bar* bar, const utils::rational& offset, int x, int y) override;
    // The steps of placeBeat, in the order it runs them. A rest, at its line (a silent bar's
    // whole rest in the middle of the bar); a chord's heads on the sides of its stem.
    void placeRest(NotationBeatLayout& record, const kv::Bar& bar, int x, int y);
    void placeChord(NotationBeatLayout& record, int x, int y);
    // The records of an offset that meet a displaced head column share the smallest shift
    // (never above 0).
    static void shareShiftAtDisplacedColumns(const std::vector<NotationBeatLayout*>& placed);
    // A stem-up chord in unison with a stem-down chord of another voice whose heads it does not
    // clash with moves so that its head on their first common line lies on the other's.
    static void moveOntoSharedHead(NotationBeatLayout& up,
                                   const std::vector<NotationBeatLayout*>& placed);
    // A chord whose heads clash with those of another voice's chord placed before it and left
    // of it (a smaller voiceShift) starts where their heads (and the flag of a stem up) end; its
    // voiceShift grows by the distance moved.
    void moveBesideClashingHeads(NotationBeatLayout& record,
                                 const std::vector<NotationBeatLayout*>& leftOfIt) const;
    // The chords among records (no rests or graces) in the order they stand from left to right
    // where their heads clash, whatever their voice numbers: stem down before stem up, but a
    // chord with dots right of one without (each dot stays beside its own head); then by voice.
    static std::vector<NotationBeatLayout*>
    sideBySideOrder(const std::vector<NotationBeatLayout*>& records);
    // The head shift placeBeat gives a record for "StandardNotation/alignNotes" among the
    // records of its offset (a displaced column anywhere there makes it the shared one).
    float alignShiftAmong(const NotationBeatLayout& record,
                          const std::vector<NotationBeatLayout*>& atOffset) const;
    // Stem start, direction, length and secondary beam count of every record of every
    // prepared bar, grace records first; beam groups get one straight beam line.
    void endPlacement() override;
    // Stems, beams, flags, tuplet brackets and tremolo marks of the voices whose greyed
    // state equals greyedPass. Nothing for a simile bar.
    void drawBarMarks(KVPainter* painter, const kv::Bar* bar, int x0, int y0,
                      bool greyedPass) override;

    // Where a stem meets the head on a line (y relative to the staff top); second picks the
    // second head's glyph.
    float headAttachY(const NotationBeatLayout& record, int line, bool second) const;
    // The chord's stem attach y at the head farthest from the stem end, and at the nearest.
    float stemAttachY(const NotationBeatLayout& record) const;
    float stemEndSideY(const NotationBeatLayout& record) const;
    // Moves the end of a flagged note's stem (note value 5 or more): the flagged length from
    // the head nearest the end, or the middle line when that lies farther (not for graces).
    void flaggedStemEnd(const NotationBeatLayout& record, QLineF& stem, const QPointF& origin,
                        float size) const;
    // The flags at the end of a stem: normal records when gracePass is false, graces when true.
    void drawFlags(KVPainter* painter, const NotationBeatLayout& record, const QLineF& stem,
                   float size, bool gracePass, bool greyed) const;
    // The tuplet bracket (or slur, by "Staff/tupletMode") with its number from start to end;
    // records[first .. first + count - 1] are the tuplet's records. further moves it that many
    // pixels farther from the notes (an enclosing bracket clears the nested ones). The caller
    // sets the pen.
    void drawTupletBracket(KVPainter* painter, int y0, QPointF start, QPointF end, bool above,
                           int n, int m,
                           const std::vector<std::unique_ptr<NotationBeatLayout>>& records,
                           size_t first, int count, int further = 0) const;
    // A circled string number beyond the stem end; offset grows by the circle's height so the
    // next number of the same stem goes further out.
    void drawStringNumber(KVPainter* painter, double x, double y, const NotationBeatLayout& record,
                          double& offset, int number) const;
    // Secondary beam count of a note value: 6 gives 1 ... 12 gives 7, otherwise 0.
    static int secondaryBeamCount(int noteValue);
    // A voice is drawn grey when not printing and another voice is the active one.
    bool isVoiceGreyed(int voice) const;
    // The grey pen for greyed voices, else a solid black one, of the given width.
    QPen voicePen(bool greyed, int width) const;

    // --- Beats, cursor and note lookups (kvnotationbeats.cpp, kvnotationcursor.cpp) ---
    // Ledger lines, rests, accidentals, fingerings, heads, dots, tapping, string numbers,
    // articulations and the arpeggio of every voice at an offset; x0 is the offset's scene x
    // and y0 the staff top's scene y.
    void drawBeat(KVPainter* painter, const kv::ScoreCursor* cursor, int isCursorStaff,
                  const utils::rational& offset, const kv::Bar* bar, int x0, int y0,
                  bool greyedPass) override;
    // Both passes (greyed voices, then the others) of a prepared bar: its marks, then its
    // beats at every drawing offset the system placed. False, drawing nothing, when the bar
    // has no records or is a simile bar, so the caller can draw it another way.
    bool drawBarBeats(KVPainter* painter, const kv::Bar* bar, int barIndex, int y0);
    // The room a clef that changes inside the bar takes before the beats at offset, the first
    // ones it applies to (0 without one), and the drawing of those clefs.
    int midBarClefRoom(const kv::Bar* bar, const utils::rational& offset);
    void drawMidBarClef(KVPainter* painter, const kv::Bar* bar, const utils::rational& offset,
                        int x0, int y0);
    // The first note on a line of the voice's record at an offset, or null.
    kv::Note* noteAt(const utils::rational& offset, const kv::Bar* bar, int voice,
                     int line) override;
    // The staff line of a note's head; second is set when it is the second head on its line
    // and left alone when the note has no head. 0 without a head.
    int noteHeadLine(const kv::Note* note, bool* second) const;
    // The cursor box on this staff: the head under the cursor line, else a box on the line.
    QRectF beatRect(const kv::ScoreCursor* cursor, int onThisView, const utils::rational& offset,
                    const kv::Bar* bar, int x0, int y0) override;
    // The cursor with the ledger lines it needs, or the mark of the tablature cursor's note.
    void drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int onThisView,
                    const utils::rational& offset, const kv::Bar* bar, int x0, int y0) override;

    // Note preparation (kvnotationprepare.cpp): rebuilds the bar's entry from its four voices,
    // then decides stems, moves rests of voices that meet, and places accidentals and
    // fingerings (kvnotationaccidentals.cpp). Writes the score's tuning-offset use only when
    // it differs from the "translatedTuningImpactNotation" style.
    void prepareNotes(const kv::Bar* bar) override;
    // The steps of prepareNotes after the records exist, in the order it runs them.
    void prepareStems(NotationBarEntry& entry) const;
    void placeRestsAmongVoices(NotationBarEntry& entry);
    // Sets voiceShift of every chord whose heads clash with those of a chord standing left of
    // it (sideBySideOrder): it stands right of them (placeBeat makes the shift exact).
    void placeClashingVoicesSideBySide(NotationBarEntry& entry) const;
    // The accidental each line needs from the bar's key, earlier notes of the bar (all
    // voices, by offset) and the other note on the line; nothing on drum tracks.
    void prepareAccidentals(NotationBarEntry& entry) const;
    void prepareFingerings(NotationBarEntry& entry) const;
    // Columns left of the heads for the accidentals, then the fingerings drawn beside them
    // (x relative to the heads, y below the staff's top); sets accidentalsWidth.
    void placeAccidentalColumns(NotationBeatLayout& record) const;
    // The same for the chords of one offset together: their accidentals share columns left of
    // all their heads, none on another. frames[i] is how far right of the leftmost chord's
    // accidentalOrigin that of records[i] lies.
    void placeAccidentalColumns(const std::vector<NotationBeatLayout*>& records,
                                const std::vector<int>& frames) const;
    // The columns of every record of the bar that is not a rest, offset by offset.
    void placeAccidentalsByOffset(NotationBarEntry& entry) const;
    // Where a record's accidental x positions count from, relative to the beat x, with the
    // record's "alignNotes" head shift.
    int accidentalOrigin(const NotationBeatLayout& record, float alignShift) const;
    // The line where a harmonic sounds (its written sounding pitch, spelled with sharps, in
    // the bar's clef and ottavas) and that spelling; 0 and C4 for a note that is no harmonic.
    static int harmonicLine(const kv::Note* note, kv::NoteName* name);

    // Band elements and beat extents (kvnotationbandelements.cpp). The system's band collection
    // calls the first two with the staff entry: bar-level elements (automatic let ring, capo
    // text, fermatas) and the elements of one drawing offset (pick strokes, dynamics,
    // fingering lanes, techniques, ottavas, hairpins, bank changes, ornaments, chord names).
    // Offsets are expected bar by bar in ascending order: the last dynamic of each voice is
    // carried along, and any other order falls back to walking back through the beats.
    void collectBarHeaderBandElements(int staff, const kv::MasterBar* masterBar) override;
    void collectBandElements(int staff, const utils::rational& offset, const kv::Bar* bar) override;
    // How far a voice's beat at an offset reaches left and right of its x and how much room
    // its accidentals and arpeggio need before it (all zero without a record), and above and
    // below the staff's top line (untouched without a record). Both store the record's own
    // extents (left/right, top/bottom) as the rhythmic spacing and stacking read them.
    void beatHorizontalExtent(const utils::rational& offset, const kv::Bar* bar, int voice,
                              int* left, int* right, int* accidentals,
                              utils::rational* length) override;
    void beatVerticalExtent(const utils::rational& offset, const kv::Bar* bar, int voice, int* a,
                            int* b, int* top, int* bottom) override;
    // How far a rest reaches up and down (top, bottom), measured as beatVerticalExtent measures,
    // with the room a second voice's rest or a tuplet's number by it takes.
    std::pair<int, int> restVerticalExtent(const NotationBeatLayout& record);
    // The dynamic in force before a beat: the greatest dynamic of the first earlier position of
    // its voice (all voices there, rests and graces left out) that has one; 0 when none.
    // previousDynamic answers from the carried value when the beat follows the last one
    // collected in its voice.
    int previousDynamic(const kv::Beat* beat);
    static int previousDynamicByWalkingBack(const kv::Beat* beat);

    // The StandardNotation style values, as the last applyStylesheet read them.
    struct Style
    {
        bool forceHorizontalBeamForDrums = false;
        bool forceHorizontalBeam = false;
        float beamLineWidth = 0.0f;
        float stemLineWidth = 0.0f;
        float stemLineSizeMinimum = 0.0f;
        float stemLineSizeMaximum = 0.0f;
        float stemLineSize = 0.0f;
        float stemMinYDeviation = 0.0f;
        float stemMaxYDeviation = 0.0f;
        float stemSecondariesSpace = 0.0f;
        float stemPartialSecondarySize = 0.0f;
        float flagsSpacing = 0.0f;
        float ledgerLineSize = 0.0f;
        float accidentalSpaceBefore = 0.0f;
        float accidentalSpaceAfter = 0.0f;
        float accidentalIntersSpacing = 0.0f;
        float tieMinHeight = 0.0f;
        float tieMaxHeight = 0.0f;
        float tieHeightExpansion = 0.0f;
        float tieWeight = 0.0f;
        float tieCurve = 0.0f;
        float tieOffsetX = 0.0f;
        float tieOffsetY = 0.0f;
        float augmentationDotRadius = 0.0f;
        bool alignNotes = false;
        bool drawBends = false;
        float bendHeight = 0.0f;
        int rightFingeringPositionSN = 0;
        int leftFingeringPositionSN = 0;
        bool translatedTuningImpactNotation = false;
        bool drawWholeRestOnEmptyBars = false;
        bool hideUselessRests = false;
        bool hideDynamics = false;
    };
    const Style& style() const { return m_style; }
    // The grey pen of this renderer, built like grayedPen().
    const QPen& greyPen() const { return m_greyPen; }

    // ---- Arcs, bends and slides (kvnotationarcs.cpp, kvnotationslides.cpp) ----
    // Coordinates are system pixels: x includes the system's x position, record y values are
    // relative to the staff top and get the staff's y origin added.

    // One hammer-on, pull-off or legato-slide chain found by addHammerOnArcs. normal is false
    // for the open destination at the system's start; inSystem false when the chain runs past
    // the system's last bar.
    struct LegatoSegment
    {
        bool mixed = false;
        bool inSystem = true;
        bool normal = true;
        kv::Note* start = nullptr;
        kv::Note* end = nullptr;
        QVector<QRectF> obstacles;
    };
    // What fitArc settles on: the control point, the (possibly raised) end, and how many times
    // both ends were raised by a staff space (at most 30).
    struct FittedArc
    {
        QPointF control;
        QPointF end;
        int raises = 0;
    };
    // Height angle of an arc spanning span pixels, in radians: 0.62831854 up to four spaces,
    // flatter with length, never below 0.125663708.
    static double arcAngle(double span, int ls);
    // The highest an arc over a chord of `length` pixels may rise above it: a space and a half
    // over short spans, growing with the span up to three spaces.
    static double maxArcHeight(double length, int ls);
    // Bends a quadratic arc from start to end over (below: under) the obstacles so that it clears
    // each by ls / 8; while the arc would rise higher than maxArcHeight, both ends move one
    // space outwards and the fit starts again (at most 30 times). start and end are updated in
    // place.
    static FittedArc fitArc(const QVector<QRectF>& obstacles, QPointF& start, QPointF& end,
                            double angle, bool below, int ls);
    // Heads, stem and sharps of the record of (bar, voice, offset) that an arc passing over the
    // beat must clear.
    QVector<QRectF> arcObstacles(const kv::Beat* beat, const kv::Bar* bar, int voice,
                                 const utils::rational& offset);
    // The side of a chain arc (above) and the anchor types of its ends.
    void chooseArcSides(const kv::Note* start, const kv::Note* end, bool mixed, bool* above,
                        int* startType, int* endType) const;
    // Anchor point of an arc end at a note: 0 stem end, 1 and 2 beside the head towards the
    // stem's start, 3 before the head, 4 after it; relative to the staff top.
    QPointF arcAnchor(const kv::Note* note, int type) const;
    // The note of the same beat taking part in a hammer-on or legato slide that lies farthest
    // on the head side; note itself when none lies farther.
    kv::Note* outermostLegatoNote(kv::Note* note) const;
    std::vector<LegatoSegment> mergeLegatoSegments(const LegatoSegment& a,
                                                   const LegatoSegment& b) const;
    std::vector<LegatoSegment> mergeLegatoChains(const std::vector<LegatoSegment>& segments) const;
    // The chains of the current staff's track in this system, before merging.
    std::vector<LegatoSegment> collectLegatoSegments(const kv::Track* track);
    // Appends a two-control arc between the points, inset by a quarter space at each end.
    void addSlideArc(double x1, double y1, double x2, double y2, bool below, bool greyed);
    void addHammerOnArcs(KVPainter* painter, const kv::Track* track, int y0);
    void addLegatoSlurs(KVPainter* painter, const kv::Track* track, int y0);
    // One slur of a voice: from `origin` (null when it comes from before the system, then from
    // the system's start) to `end` (null when it runs on past the system), clearing the beats
    // from `first` on, on the side `placement` asks for (kv::Beat::SlurPlacement).
    // `inner` holds the boxes of slurs inside this one, which it must clear; the answer is the
    // box of the arc.
    QRectF addSlurArc(const kv::Beat* origin, const kv::Beat* first, const kv::Beat* end, int voice,
                      int y0, const QVector<QRectF>& inner = {}, int placement = 0);
    // A slur written in the score: its first beat, its last (null past the system's last bar or
    // for an open slur) and its side (kv::Beat::SlurPlacement).
    struct WrittenSlur
    {
        const kv::Beat* start = nullptr;
        const kv::Beat* end = nullptr;
        int placement = 0;
    };
    // The written slurs of a voice that reach into the system; false when the voice writes its
    // slurs only as legato.
    bool writtenSlurs(const kv::Track* track, int voice, std::vector<WrittenSlur>* slurs) const;
    // Whether a slur from first to last (its end, or its last beat in the system when it runs
    // on) stands under its notes; tuplet: it passes over a tuplet. Reads the prepared notes.
    bool slurStandsBelow(const kv::Beat* first, const kv::Beat* last, bool ends, int placement,
                         bool tuplet) const;
    // The whole arc pass of a system for one track: hammer-on chains and slurs, ties, grace
    // slashes and bends.
    void drawBendsAndArcs(KVPainter* painter, const kv::Track* track, int x, int y) override;

    // One bend mark: a rising or falling curve from corner to corner of box, or a straight
    // arrow or dotted line from from to to.
    enum BendMarkKind
    {
        BendRise,
        BendFall,
        BendStraight,
        BendDotted
    };
    struct BendMark
    {
        BendMarkKind kind = BendRise;
        QRectF box;
        QPointF from;
        QPointF to;
        int amount = 0;
        bool label = false;
    };
    // The marks of a bend type (1 to 7; others give none) for a note whose arrow starts at x,
    // with the next beat (or the bar's end) at e, its head's middle at y, a bend height of h
    // and a lift a of a bend tied on from a bent note.
    static std::vector<BendMark> bendMarks(int type, int x, int e, int y, int h, int a, int ls,
                                           int origin, int destination);
    void drawBendMark(KVPainter* painter, const BendMark& mark);
    void drawNotationBends(KVPainter* painter, const kv::Track* track, int y0);
    // The slash through the first beat of a run of acciaccaturas.
    static QLineF graceSlash(const NotationBeatLayout& record, double systemX, int y0, int ls);
    void drawGraceSlashes(KVPainter* painter, const kv::Track* track, int y0);

    // Slide lines. slideLine runs from a head's right edge (xs, ys) towards (endX, endY), corrected
    // by c, leaving a gap at both ends; slideInLine and slideOutLine are the two-space strokes
    // before and after a head, shortened to stop 2 pixels from a neighbouring beat's edge.
    static QLineF slideLine(double xs, double ys, double endX, double endY, double c, int ls);
    // The note a glissando or slide line goes to when no note of the next beat shares the
    // note's line: the next beat's note at the same place in the chord; null without one.
    static const kv::Note* glissandoTarget(const kv::Note* note);
    static QLineF slideInLine(double xn, double yn, const int* previousEdge, bool fromBelow,
                              int ls);
    static QLineF slideOutLine(double xn, double yn, const int* nextEdge, bool upwards, int ls);
    // Slides of the bar's voices of the pass, drawn with the bar's marks.
    void drawSlides(KVPainter* painter, const kv::Bar* bar, bool greyedPass);
    // Arcs of legatos and hammer-ons without destination yet (with the bar's marks, plain pass
    // only).
    void addOpenLegatoArcs(const kv::Bar* bar, bool greyedPass);
    // Ties of the bar's voices of the pass, into the arc list.
    void addTies(const kv::Bar* bar, int y0, bool greyedPass);

    // The head rectangle of a note (front or back head), as placed; empty without a record.
    QRectF noteHeadRect(const kv::Note* note) const;

protected:
    NotationBeatLayout* findLayout(const kv::Bar* bar, int voice,
                                   const utils::rational& offset) const;
    NotationBeatLayout& layoutFor(const kv::Bar* bar, int voice, const utils::rational& offset);
    // Records the dynamics of an offset just collected, for previousDynamic.
    void carryDynamics(const kv::Bar* bar, const utils::rational& offset);
    struct DynamicCarry
    {
        int bar = -1;
        utils::rational offset;
        std::array<const kv::Beat*, 4> last{};
        std::array<int, 4> value{};
    };
    // By track and staff of the track.
    std::map<std::pair<const kv::Track*, int>, DynamicCarry> m_dynamicCarry;

    // The steps of collectBandElements: each adds the elements of one kind of mark of the
    // offset through the sink, which knows the staff, bar and offset.
    struct BandElementSink;
    static void collectPickStrokes(const BandElementSink& sink, const kv::BeatsAtOffset& beats);
    void collectDynamic(const BandElementSink& sink, const kv::Bar* bar);
    void collectFingeringLanes(const BandElementSink& sink, const kv::BeatsAtOffset& beats) const;
    void collectVoiceSpanMarks(const BandElementSink& sink, const kv::Bar* bar, int voice,
                               const kv::Beat* beat);
    void collectVoiceNoteMarks(const BandElementSink& sink, const kv::Beat* beat) const;

    // The nearest beats with notes before and after a beat of the voice, crossing bars.
    struct NotesAround
    {
        const kv::Beat* before = nullptr;
        const kv::Beat* beforeSkippingGraces = nullptr;
        const kv::Beat* after = nullptr;
    };
    // Of a beat of the bar prepared last; kept for that bar's voices until the next prepare.
    const NotesAround& notesAround(const kv::Bar* bar, int voice, const kv::Beat* beat);
    const kv::Bar* m_notesAroundBar = nullptr;
    std::array<std::vector<NotesAround>, 4> m_notesAround;

    // One chord's record (prepareNotes); shared is the number of other beats at the offset.
    void prepareSlash(const kv::Bar* bar, int voice, const utils::rational& offset,
                      const kv::Beat* beat, int shared);
    void prepareChord(const kv::Bar* bar, int voice, const utils::rational& offset,
                      const kv::Beat* beat, int shared);

    // Stem geometry of one bar entry, for grace records or for the others.
    void computeStems(NotationBarEntry& entry, bool gracePass);
    // Once stems and beams are placed: a rest still on the heads, stems, flags or beams of
    // another voice moves a staff space at a time, up in an upper voice and down in a lower
    // one, until it is clear. Returns whether a rest inside a beam of its own voice moved.
    bool clearRestsOfOtherVoices(NotationBarEntry& entry);
    // How far right of its stem the flag of an unbeamed stem-up note reaches (0 without one).
    float flagReach(const NotationBeatLayout& r) const;
    // A tuplet's bracket spans the beats drawn: it runs from its first drawn beat to its last,
    // a tuplet with an undrawn beat between drawn ones shows its number alone, and one with a
    // single drawn beat shows neither.
    static void fitTupletsToDrawnBeats(NotationVoiceEntry& voice, const BeatLayoutRecords& grouped);
    // Whether a voice's stems and rests go down among the voices of the bar: the way most of
    // the stems the score writes in it point, else counted in voice order whatever their
    // numbers: the second of two, the third of three, the last two of four.
    static bool isLowerVoice(const NotationBarEntry& entry, int voice);
    // The drawing steps of drawBarMarks.
    void drawStemsAndBeams(KVPainter* painter, NotationBarEntry& entry, int y0, bool greyedPass,
                           bool gracePass);
    void drawBeamGroup(KVPainter* painter, const std::vector<const NotationBeatLayout*>& group,
                       int y0, double systemX, double graceScale);
    void drawTuplets(KVPainter* painter, NotationBarEntry& entry, int y0, bool greyedPass);
    void drawTremolos(KVPainter* painter, NotationBarEntry& entry, int y0, bool greyedPass);

    // The drawing steps of drawBeat.
    void drawLedgerLines(KVPainter* painter, const std::vector<NotationBeatLayout*>& here, int x0,
                         int y0);
    void drawRest(KVPainter* painter, const NotationBarEntry& entry, const NotationBeatLayout& r,
                  int glyph, int x0, int y0, bool greyed);
    // Values the font has no glyph for, drawn in the place of the glyph that sizes them. A breve
    // or long rest is a block hanging from the whole rest's line; a 128th to 1024th rest has
    // five to eight eighth-rest hooks on one stem, grown from the 64th rest's place; a breve or
    // long head gets a bar on each side of its whole head, the long's right bar running on as
    // its stem.
    void drawBlockRest(KVPainter* painter, const QRectF& wholeRest, int noteValue, bool greyed);
    void drawHookedRest(KVPainter* painter, const QRectF& sixtyFourthRest, int noteValue,
                        bool greyed);
    // The ink of a rest of five to eight hooks drawn in the place of the 64th rest's ink.
    QRectF hookedRestInk(const QRectF& sixtyFourthRest, int noteValue) const;
    void drawBreveBars(KVPainter* painter, const QRectF& head, bool stem, bool down, bool greyed);
    // Room a breve head's bars take on each side of the head, in pixels.
    int breveBarRoom() const;
    void drawArticulations(KVPainter* painter, const NotationBeatLayout& r, bool oneVoice, int x0,
                           int y0, int top, bool greyed);
    // The marks of a single voice, stacked outward from the head on the side away from the stem:
    // each one's glyph (Circle for the harmonic circle) and the staff position of its centre.
    struct HeadSideMark
    {
        static constexpr int Circle = -1;
        int glyph = Circle;
        int line = 0;
    };
    std::vector<HeadSideMark> headSideMarks(const NotationBeatLayout& r);
    double headSideMarkHalfHeight(int glyph);
    void drawHeadSideArticulations(KVPainter* painter, const NotationBeatLayout& r, int x0, int y0,
                                   bool greyed);
    void drawArpeggio(KVPainter* painter, double leftmost, double top, double bottom, bool up);

    Style m_style;
    std::vector<std::unique_ptr<NotationBarEntry>> m_barEntries;
    QPen m_greyPen;
};

// 1 when a lies before b (same bar: by drawing offset; other bars: by bar index), -1 after,
// 0 at the same place.
int compareBeats(const kv::Beat* a, const kv::Beat* b);
// The next note of a hammer-on or legato-slide chain: the hammer-on destination, else the
// legato slide's end, when force is set or the note is neither kind of destination itself.
bool chainSuccessor(const kv::Note* note, bool force, kv::Note** successor);
// Layout-cache readers: two ints (numerator, denominator); a count then that many pairs of
// float bit patterns. Both advance position.
utils::rational readRational(const QVector<int>& cache, int& position);
void readPointVector(QVector<QPointF>& points, const QVector<int>& cache, int& position);

// --- Secondary beam segments (kvnotationstems.cpp) ---
// How level `level` of a record's secondary beams meets its neighbours in the beam group
// (previous and next null at the group's ends). The outputs start false: joinFromPrevious,
// the previous record's segment reaches this one; joinToNext, this record's segment runs on
// to the next; stub, the side of the partial segment a record joined on neither side gets
// (true to the right, towards the neighbour with more levels, false to the left).
void beamSegmentMode(bool* joinFromPrevious, bool* joinToNext, bool* stub, int level,
                     const NotationBeatLayout* previous, const NotationBeatLayout& record,
                     const NotationBeatLayout* next);
// One secondary beam segment of thickness width x widthScale, its lower edge on the line
// through (xA, yA) and (xB, yB) moved by offset (yA and yB are moved in place): the full
// quadrilateral, or a partial one of length trunc(stubFactor x 1.2 x size) from stemX to
// its right or left along slope.
void drawBeamSegment(KVPainter* painter, double& yA, double xA, double& yB, double xB, double slope,
                     double stemX, double offset, double width, double widthScale, float size,
                     double stubFactor, bool full, bool toRight);
