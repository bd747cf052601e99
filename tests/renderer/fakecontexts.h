#pragma once

// Fakes of the two interfaces staff and band renderers see, so that they can be tested without
// a widget, a KVRenderer or a KVScoreSystem.
//
//   FakeRenderContext context;               // built-in style, staff space 6, zoom 1
//   FakeSystemContext system(&context, view); // view: a kv::ScoreView over the test score
//   system.setBars(0, {{0, 200}});            // bar 0 at x 0, 200 wide (natural = actual)
//   system.setOffsets(0, {{0, 20}, {{1, 4}, 70}}); // drawing offsets of bar 0 and their x
//   system.setStaves({{0, 0, 1}});            // staff entry 0: track 0, notation
//   system.setCurrentStaff(0);                // what KVScoreSystem::setCurrentStaff does
//   KVPitchedStaffRenderer staff(&system);
//   ... lay out and draw; then assert on system.barElements, system.beatElements,
//   system.hitZones or on a RecordingPaintDevice.
//
// FakeRenderContext gives real glyph and text metrics (a KVGlyphCache and KVTextFonts over its
// own view values, read from the style sheet as the renderer core reads them); the view-wide
// state (focus, cursor line, active voice, printing, ...) are public members to set. Its font
// files are the built-in ones.
//
// FakeSystemContext lays nothing out: bars, offsets and staff layouts are what the test sets,
// positions follow from them the way the real system computes them at its natural width
// (barX = position().x() + bar x, offsetX = barX + offset x). Every band and hit-zone
// registration is kept, in order, and band elements are also collected into bandEntries().
// GUI thread only.

#include "events/rational.h"
#include "kv/scoremodelindex.h"
#include "renderer/interfaces/dynamicsinforce.h"
#include "renderer/interfaces/nearestnotebeats.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/testrendercontext.h"

#include <QBrush>
#include <QPixmap>
#include <QSize>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class KVGlyphCache;
class KVRendererStylesheet;
class KVTextFonts;

class FakeRenderContext : public RenderContext, public TestViewValues
{
public:
    // style: the style sheet the view values, fonts and staves read; the built-in style when
    // null. Not owned.
    explicit FakeRenderContext(const KVRendererStylesheet* style = nullptr);
    ~FakeRenderContext() override;

    FakeRenderContext(const FakeRenderContext&) = delete;
    FakeRenderContext& operator=(const FakeRenderContext&) = delete;

    // Reads the view values from the style sheet again and empties the glyph and font caches.
    void reload();

    // The view values (KVRenderContext) are TestViewValues' members; reload() overwrites the
    // style-sheet ones.
    // View-wide state.
    int cursorLineValue = 0;
    int activeVoice = -1;
    bool arpeggioArrow = false;
    bool hideMarks = false;
    bool focus = false;
    int bars = 0;
    // xAtPosition answers this for every position.
    int xAtPositionValue = 0;
    QBrush paperBrush{QColor(245, 245, 245)};
    QPixmap pull;
    DynamicsInForce dynamics;
    NearestNoteBeats nearestNotes;

    // KVRenderContext
    float zoom() const override { return zoomValue; }
    QSize dpi() const override { return dpiValue; }
    int spaceSize() const override { return space; }
    float graceNoteScaleFactor() const override { return grace; }
    float grayedOpacity() const override { return grayed; }
    float fontSizeAdjustment() const override { return adjustment; }
    bool isDebugging() const override { return debugging; }
    bool isPrinting() const override { return printing; }
    const KVRendererStylesheet* stylesheet() const override { return m_style; }

    // KVGlyphSource
    const QRectF& glyphBox(float scale, unsigned id) override;
    const QPointF& glyphLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphRightAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopRightAnchor(float scale, unsigned id) override;
    const QPixmap* glyphPixmap(float scale, int id, bool grayed) override;
    void drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                         const QPointF& device) override;

    // RenderContext
    const QRectF& glyphInkRect(float scale, unsigned id) override;
    bool isVectorMode() const override;
    void setVectorMode(bool on, bool clear) override;
    QFont& font(TextFontRole role, float scale) override;
    QFont& layoutFont(TextFontRole role, float scale) override;
    QRectF textRect(TextFontRole role, float scale, const QString& text) override;
    QRectF numberRect(TextFontRole role, float scale, int number) override;
    void applyFont(TextFontRole role, KVPainter* painter, float scale) override;
    void drawText(KVPainter* painter, const QPointF& point, const QString& text) override;
    void drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                   const QPointF& control1, const QPointF& control2, int weight) override;
    QRectF chordNameRect(const QFont& chordFont, const QFont& smallChordFont,
                         const QString& name) override;
    void drawChordName(KVPainter* painter, const QFont& chordFont, const QFont& smallChordFont,
                       const QPointF& position, const QString& name) override;
    QSize millimetersToPixels(double width, double height) const override;
    const QBrush& pageBrush() const override;
    const QPixmap& pullPixmap() const override { return pull; }
    int cursorLine() const override { return cursorLineValue; }
    int activeVoiceIndex() const override { return activeVoice; }
    bool drawArpeggioArrow() const override { return arpeggioArrow; }
    bool hideEditingMarks() const override { return hideMarks; }
    bool hasFocus() const override { return focus; }
    int barCount() const override { return bars; }
    int xAtPosition(int, int, const utils::rational&) override { return xAtPositionValue; }
    DynamicsInForce& dynamicsInForce() override { return dynamics; }
    NearestNoteBeats& nearestNoteBeats() override { return nearestNotes; }

private:
    std::unique_ptr<KVRendererStylesheet> m_ownStyle;
    const KVRendererStylesheet* m_style;
    std::unique_ptr<KVGlyphCache> m_glyphs;
    std::unique_ptr<KVTextFonts> m_textFonts;
};

class FakeSystemContext : public SystemContext
{
public:
    // One call of addBarBandElement or addBeatBandElement (offset 0 and wholeBar true for a
    // bar element).
    struct BandElement
    {
        int staff = 0;
        int bar = 0;
        int kind = 0;
        int group = 0;
        utils::rational offset;
        int data = 0;
        bool wholeBar = false;

        bool operator==(const BandElement&) const = default;
    };
    struct HitZoneCall
    {
        int type = 0;
        QRect rect;
        int staff = 0;
        int data = 0;

        bool operator==(const HitZoneCall&) const = default;
    };
    struct OffsetX
    {
        utils::rational offset;
        int x = 0;
    };

    // view may be null for tests that draw no beat of a score.
    explicit FakeSystemContext(RenderContext* context, kv::ScoreView* view = nullptr);
    ~FakeSystemContext() override;

    // The range starts at first; one record per bar (x and natural width). A signature spacing
    // can be set on the records afterwards through barRecords.
    void setBars(int first, const std::vector<BarLayout>& bars);
    // The drawing offsets of a bar, in increasing order, with their x from the bar's left edge.
    void setOffsets(int bar, const std::vector<OffsetX>& offsets);
    void setStaves(const QVector<StaffViewEntry>& staves, int firstStaff = 0);
    // What KVScoreSystem::setCurrentStaff derives from the staff entry (track, view type, ...).
    void setCurrentStaff(int entry);
    void setPosition(const QPoint& position) { m_position = position; }

    std::vector<BarLayout> barRecords;
    std::vector<StaffLayout> staffLayouts;
    Style styleValues;
    bool editMode = false;
    bool trackAlone = true;
    bool showsNotation = true;
    bool showsSlash = false;
    KVStaffRenderer* cursorStaff = nullptr;
    int lastResizable = -1;

    // Every registration, in order.
    std::vector<BandElement> barElements;
    std::vector<BandElement> beatElements;
    std::vector<HitZoneCall> hitZones;
    QStringList texts;
    std::vector<kv::ScoreModelIndex> beats;
    std::vector<VolumeRamp> ramps;

    // SystemContext
    RenderContext* context() const override { return m_context; }
    kv::ScoreView* scoreView() const override { return m_view; }
    const QVector<StaffViewEntry>& staves() const override { return m_staves; }
    int firstBar() const override { return m_firstBar; }
    int lastBar() const override { return m_firstBar + int(barRecords.size()) - 1; }
    int firstStaff() const override { return m_firstStaff; }
    const Style& style() const override { return styleValues; }
    bool isEditMode() const override { return editMode; }
    KVStaffRenderer* staffRendererAtCursor(const kv::ScoreCursor*) const override
    {
        return cursorStaff;
    }
    int currentTrack() const override { return m_currentTrack; }
    int currentStaffEntry() const override { return m_currentEntry; }
    bool isCurrentTrackAlone() const override { return trackAlone; }
    int currentViewType() const override { return m_currentViewType; }
    bool currentTrackShowsNotation() const override { return showsNotation; }
    bool currentTrackShowsSlash() const override { return showsSlash; }
    int currentBar() const override { return m_currentBar; }
    int currentSignatureSpacing() const override { return m_currentSignatureSpacing; }
    void setCurrentBar(int bar, int signatureSpacing) override;
    const std::vector<BarLayout>& bars() const override { return barRecords; }
    const BarLayout& barLayout(int bar) const override;
    const StaffLayout& staffLayout(int staff) const override;
    int barWidth(int bar) const override;
    int barX(int bar) const override;
    int offsetX(int bar, const utils::rational& offset) const override;
    QRect barRect(int bar, int staff) const override;
    QRect staffRect(int staff) const override;
    int lastResizableBar() const override;
    bool isBarCollapsed(int bar) const override;
    int signatureSpacing(int bar) const override;
    bool hasDrawingOffsets(int bar) const override;
    bool hasDrawingOffset(int bar, const utils::rational& offset) const override;
    bool advanceDrawingOffset(int& bar, utils::rational& offset) const override;
    const OffsetSpacing& offsetSpacing(int bar, const utils::rational& offset) const override;
    int offsetLeadingRoom(int bar, const utils::rational& offset) const override;
    QRect resizeHandleRect(int bar, int staff) const override;
    QPoint position() const override { return m_position; }
    void addHitZone(int type, const QRect& rect, int staff, int data) override;
    bool addBarBandElement(int staff, int bar, int kind, int group, int data) override;
    bool addBeatBandElement(int staff, int bar, int kind, int group, const utils::rational& offset,
                            int data, bool wholeBar) override;
    int internBandText(const QString& text) override;
    int registerBandBeat(const kv::Beat& beat) override;
    QString bandText(int index) const override;
    kv::ScoreModelIndex bandBeat(int index) const override;
    VolumeRamp volumeRamp(int index) const override;
    const std::map<int, BandRecord>& bandEntries(int staff, int group) const override;

    // Band records to hand to band renderers directly (the registrations above fill them too).
    std::map<int, BandRecord>& bandEntriesToFill(int staff, int group);

private:
    bool containsBar(int bar) const { return bar >= firstBar() && bar <= lastBar(); }
    const std::map<utils::rational, OffsetSpacing>* offsetsOf(int bar) const;

    RenderContext* m_context;
    kv::ScoreView* m_view;
    QVector<StaffViewEntry> m_staves;
    int m_firstBar = 0;
    int m_firstStaff = 0;
    int m_currentTrack = 0;
    int m_currentEntry = 0;
    int m_currentViewType = 1;
    int m_currentBar = 0;
    int m_currentSignatureSpacing = 0;
    QPoint m_position;
    std::map<int, std::map<utils::rational, OffsetSpacing>> m_offsets;
    std::map<int, std::map<int, std::map<int, BandRecord>>> m_bands;
};
