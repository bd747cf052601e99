#pragma once

#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/notationbeatlayout.h"

#include <memory>
#include <vector>

namespace kv {
class Beat;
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
    explicit KVStandardNotationRenderer(KVScoreSystem* system);
    ~KVStandardNotationRenderer() override;

    bool drawsBends() const override;
    void staffExtent(const kv::Bar* bar, int* top, int* bottom) override;
    void linesExtent(const kv::Bar* bar, int* top, int* bottom) override;
    void clefWidth(const kv::Bar* bar, int* left, int* right) override;
    void clefHeight(const kv::Bar* bar, int* top, int* bottom) override;
    void keySignatureWidth(const kv::Bar* bar, int* left, int* right) override;
    void keySignatureHeight(const kv::Bar* bar, int* top, int* bottom) override;
    void timeSignatureWidth(const kv::Bar* bar, int* left, int* right) override;
    void timeSignatureHeight(const kv::Bar* bar, int* top, int* bottom) override;
    int lineOfNote(const kv::Note* note) override;
    void headExtent(int noteValue, int unused1, int unused2, int* left, int* right) override;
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
    // Flags beyond the first of a note value: 6 gives 1 ... 10 gives 5, otherwise 0.
    static int extraFlagCount(int noteValue);
    // Rest position in line spacings below line 0, by the record's note value and the line
    // count of the current track's staff.
    int restLine(const NotationBeatLayout& record) const;
    // Vertical room of a rest around its position, in line spacings.
    static void restSpan(const NotationBeatLayout& record, int* low, int* high);
    // The pen of staff lines: the staff-line colour (black while printing), width 0.
    QPen staffLinePen() const;
    // Heads stand on both sides of the stem: a second head on a line, or two lines less than
    // 2 apart.
    static bool hasDisplacedHeads(const NotationBeatLayout& record);

    // Notation records of the prepared bars (one entry per bar, replaced when the bar is
    // prepared again). noteLayout and restLayout find or append the record of (bar, voice,
    // offset); noteLayout adds the line (into backLines when it is taken) and clears the rest
    // flag, restLayout sets it.
    void removeBarEntry(const kv::Bar* bar);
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

protected:
    NotationBeatLayout* findLayout(const kv::Bar* bar, int voice,
                                   const utils::rational& offset) const;
    NotationBeatLayout& layoutFor(const kv::Bar* bar, int voice, const utils::rational& offset);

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
