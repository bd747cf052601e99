#pragma once

#include "events/rational.h"
#include "kv/scoremodelindex.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/kvrenderertypes.h"
#include "renderer/interfaces/scoresystemrecords.h"
#include "renderer/interfaces/volumeramp.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <map>
#include <vector>

class KVStaffRenderer;
class RenderContext;

namespace kv {
class Beat;
class ScoreCursor;
class ScoreView;
} // namespace kv

// What a staff or band renderer sees of the system it draws in: the system's range, its current
// staff and bar, the geometry records of its layout, and the registration of band elements and
// hit zones. KVScoreSystem implements it; tests hand a fake.
//
// Bars and staff entries are the renderer's indexes (a record of bar B is B - firstBar());
// staff entries given to the band and hit-zone registrations are 0-based inside the system.
// Layout positions are relative to the system; position() (the drawing origin) is added by
// barX and offsetX only. GUI thread only.
class SystemContext
{
public:
    // The System style values and "Global/cursorInsertSize", in reading order.
    struct Style
    {
        int cursorInsertSize = 0;
        int insertSize = 0;
        int insertSizeSameTrack = 0;
        float bracketWidth = 0.0f;
        float bracketCurveWidth = 0.0f;
        float bracketCurveHeight = 0.0f;
        int bracketExtendMode = 0;
        bool codaSplit = false;
        float codaSplitWidth = 0.0f;
        bool showTrackNameSingle = false;
        bool showTrackNameMulti = false;
        int trackNameModeSingle = 0;
        int trackNameModeMulti = 0;
        bool horizontalTrackNameOnFirstSystem = false;
        bool shortTrackNameOnFirstSystem = false;
        bool shortTrackNameOnOtherSystems = false;
        bool horizontalTrackNameOnOtherSystems = false;
        bool sameSizeForAllBars = false;
        bool strictOrDirectedIsSystemWide = false;
        float bendMinimalWidth = 0.0f;
        float marginBeforeFirstNote = 0.0f;
        float marginMinimalBeforeFirstNote = 0.0f;
        float marginAfterLastNote = 0.0f;
        bool drawChordInScore = false;
        float inScoreChordSize = 0.0f;
        int barIndexDrawType = 0;
        bool hideLyrics = false;
        bool drawLyricsUpside = false;
    };

    virtual ~SystemContext() = default;

    // The renderer core's glyphs, text and view values.
    virtual RenderContext* context() const = 0;
    virtual kv::ScoreView* scoreView() const = 0;
    // The staff entries firstStaff() to lastStaff(); index 0 is firstStaff().
    virtual const QVector<StaffViewEntry>& staves() const = 0;
    virtual int firstBar() const = 0;
    virtual int lastBar() const = 0;
    virtual int firstStaff() const = 0;
    virtual const Style& style() const = 0;
    // Design mode, not playing, page or parchment display.
    virtual bool isEditMode() const = 0;
    // The staff renderer of the cursor's track and view type; null when the cursor's bar is
    // outside the system.
    virtual KVStaffRenderer* staffRendererAtCursor(const kv::ScoreCursor* cursor) const = 0;

    // The staff entry made current before a staff operation, and what it shows.
    virtual int currentTrack() const = 0;
    virtual int currentStaffEntry() const = 0;
    virtual bool isCurrentTrackAlone() const = 0;
    virtual int currentViewType() const = 0;
    virtual bool currentTrackShowsNotation() const = 0;
    virtual bool currentTrackShowsSlash() const = 0;
    // The bar being drawn and its signature spacing.
    virtual int currentBar() const = 0;
    virtual int currentSignatureSpacing() const = 0;
    virtual void setCurrentBar(int bar, int signatureSpacing) = 0;

    // Geometry of the layout.
    virtual const std::vector<BarLayout>& bars() const = 0;
    virtual const BarLayout& barLayout(int bar) const = 0;
    virtual const StaffLayout& staffLayout(int staff) const = 0;
    virtual int barWidth(int bar) const = 0;
    virtual int barX(int bar) const = 0;
    virtual int offsetX(int bar, const utils::rational& offset) const = 0;
    virtual QRect barRect(int bar, int staff) const = 0;
    virtual QRect staffRect(int staff) const = 0;
    virtual int lastResizableBar() const = 0;
    virtual bool isBarCollapsed(int bar) const = 0;
    // 0 outside the system.
    virtual int signatureSpacing(int bar) const = 0;
    virtual bool hasDrawingOffsets(int bar) const = 0;
    virtual bool hasDrawingOffset(int bar, const utils::rational& offset) const = 0;
    // Steps to the next offset, into the next bar with offsets after the last one; false (and
    // nothing changed) outside the system, off the bar's set or at the system's last offset.
    virtual bool advanceDrawingOffset(int& bar, utils::rational& offset) const = 0;
    virtual const OffsetSpacing& offsetSpacing(int bar, const utils::rational& offset) const = 0;
    virtual int offsetLeadingRoom(int bar, const utils::rational& offset) const = 0;
    virtual QRect resizeHandleRect(int bar, int staff) const = 0;
    virtual QPoint position() const = 0;

    // Registrations of the band collection and the drawing.
    virtual void addHitZone(int type, const QRect& rect, int staff, int data) = 0;
    virtual bool addBarBandElement(int staff, int bar, int kind, int group, int data) = 0;
    virtual bool addBeatBandElement(int staff, int bar, int kind, int group,
                                    const utils::rational& offset, int data, bool wholeBar) = 0;
    virtual int internBandText(const QString& text) = 0;
    virtual int registerBandBeat(const kv::Beat& beat) = 0;
    virtual QString bandText(int index) const = 0;
    virtual kv::ScoreModelIndex bandBeat(int index) const = 0;
    virtual VolumeRamp volumeRamp(int index) const = 0;
    virtual const std::map<int, BandRecord>& bandEntries(int staff, int group) const = 0;
};
