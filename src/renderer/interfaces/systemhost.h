#pragma once

#include "renderer/interfaces/kvrenderertypes.h"
#include "renderer/interfaces/rendercontext.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

#include <vector>

class KVScoreSystem;
class QPixmap;

// What a system asks of the renderer core beyond the render context: the staff list and the
// layout values the bar layout reads, the page geometry, the systems' cache and computation
// count, the relayout queue and the edit cursor. KVRendererImpl implements it. GUI thread only.
class SystemHost : public RenderContext
{
public:
    ~SystemHost() override = default;

    virtual const QVector<StaffViewEntry>& staffEntries() const = 0;
    virtual DisplayMode displayMode() const = 0;
    virtual RenderFlags renderFlags() const = 0;

    // Layout values ("Global/stretchFactor", "Global/rhythmPower" and so on) and the measures
    // of every bar.
    virtual bool allowMultirests() const = 0;
    virtual float stretchFactor() const = 0;
    virtual float rhythmPower() const = 0;
    virtual bool showClefAtEachSystemStart() const = 0;
    // "Global/firstSystemMarginMillimeter" as stored: -1 for an indentation fitted to the names.
    virtual int firstSystemMarginMM() const = 0;
    // The indentation of the system that begins with bar 0, in pixels.
    virtual int firstSystemIndent() const = 0;
    virtual const QVector<BarMeasure>& barMeasures() const = 0;
    virtual bool isMultiRestBeginCandidate(int bar) const = 0;
    virtual bool isMultiRestCandidate(int bar) const = 0;

    // Pages and systems.
    virtual QMargins margins() const = 0;
    virtual QSize paperSizePixels() const = 0;
    virtual const std::vector<PageEntry>& pages() const = 0;
    virtual QPoint viewportPosition() const = 0;
    virtual int systemIndex(const KVScoreSystem* system) const = 0;
    virtual int pageOfSystem(const KVScoreSystem* system) const = 0;
    virtual QRect systemRect(int system) const = 0;
    // The system showing a bar on a staff entry, or null.
    virtual KVScoreSystem* systemOfBar(int bar, int staffEntry) const = 0;
    virtual bool cursorLocation(int& bar, int& trackViewIndex) const = 0;

    // The edit-mode buttons.
    virtual const QPixmap& morePixmap() const = 0;
    virtual const QPixmap& lessPixmap() const = 0;
    virtual const QPixmap& zeroPixmap() const = 0;

    // Cache, repaint and relayout.
    // Drops the cached image of one system, of every system when null.
    virtual void clearSystemCache(KVScoreSystem* system) = 0;
    virtual void countSystemComputation(bool full) = 0;
    // One bar's horizontal layout: read back from a saved layout, or laid out.
    virtual void countBarLayout(bool readBack) = 0;
    virtual void scheduleRepaint() = 0;
    // Queues one relayout request (RendererEvent's types).
    virtual void pushEvent(int type, int firstBar, int lastBar) = 0;
    // Returns the previous value.
    virtual bool setProcessingEvents(bool on) = 0;

    // The edit cursor.
    virtual void setCursorLine(int line) = 0;
    virtual void onScoreCursorMoved() = 0;
    virtual void selectNoteUnderCursor() = 0;

    // Queues the relayout of one bar (a pushEvent of the bar type).
    virtual void relayoutBar(int bar) = 0;
};
