#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Width of a duration's spacing, in staff spaces; d in quarter notes.
float rhythmSpacingWidth(float d)
{
    float base = 52.0f;
    if (d <= 0.125f)
        base = 16.5f;
    else if (d <= 0.25f)
        base = 21.0f;
    else if (d <= 0.5f)
        base = 26.0f;
    else if (d <= 1.0f)
        base = 36.0f;
    const float scaled = base * 0.87f;
    return scaled / 7.8f;
}

kv::MasterBar* masterBarOf(const kv::ScoreView* view, int bar)
{
    const kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->masterTrack()->masterBar(bar) : nullptr;
}

} // namespace

bool KVScoreSystem::naturalMode() const
{
    if (!m_renderer)
        return false;
    const DisplayMode mode = m_renderer->displayMode();
    return mode == HorizontalScreenDisplay || mode == VerticalScreenDisplay ||
           (m_renderer->renderFlags() & RenderNaturalBarWidths) != 0;
}

void KVScoreSystem::compute(int)
{
    if (m_live && m_renderer)
        m_renderer->clearSystemCache(this);
    m_naturalWidth = 0;
    m_naturalHeight = 0;
    if (!m_scoreView || m_staves.isEmpty() || !m_renderer)
        return;
    m_bars.clear();
    m_offsetSpacings.clear();
    m_staffLayouts.clear();
    m_hitZones.clear();
    m_offsetSets.clear();
    m_bandMap->clear();
    const int barCount = m_renderer->barCount();
    if (m_firstBar >= barCount)
        return;
    m_lastBar = std::min(m_lastBar, barCount - 1);
    int sum = 0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        BarLayout record;
        record.x = sum;
        layoutBar(bar, record);
        m_bars.push_back(record);
        sum += record.naturalWidth;
    }
    m_staffLayouts.assign(size_t(m_staves.size()), StaffLayout());
    m_naturalWidth = sum;
    if (m_live)
        updatePositions();
    const int space = m_renderer->spaceSize();
    m_naturalHeight = stackStaves(space * m_style.insertSize / 2, m_firstBar, m_lastBar) +
                      space * m_style.insertSize / 2;
    m_ratioSum = 0.0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar)
        m_ratioSum += barWidthRatio(bar);
    if (m_live) {
        updatePositions();
        resetArcs(m_firstBar);
    }
}

void KVScoreSystem::updateVerticalLayout()
{
    m_staffLayouts.assign(size_t(m_staves.size()), StaffLayout());
    updatePositions();
    if (m_renderer && !m_bars.empty()) {
        const int space = m_renderer->spaceSize();
        m_naturalHeight = stackStaves(space * m_style.insertSize / 2, m_firstBar, m_lastBar) +
                          space * m_style.insertSize / 2;
    }
    updatePositions();
    resetArcs(m_firstBar);
}

void KVScoreSystem::layoutBar(int bar, BarLayout& record)
{
    std::set<utils::rational> offsets;
    if (m_staves.isEmpty())
        return;
    const kv::MasterBar* master = masterBarOf(m_scoreView, bar);
    const kv::MasterBar* previous = bar > 0 ? masterBarOf(m_scoreView, bar - 1) : nullptr;
    const KVRendererStylesheet* style = m_renderer->stylesheet();
    const int space = m_renderer->spaceSize();

    bool clefChanged = false;
    if (bar > 0) {
        for (int s = 0; s < m_staves.size(); ++s) {
            const kv::Bar* b = barOf(m_firstStaff + s, bar);
            const kv::Bar* p = barOf(m_firstStaff + s, bar - 1);
            if (b && p && (b->clef() != p->clef() || b->ottavia() != p->ottavia()))
                clefChanged = true;
        }
        if (m_alone && m_currentViewType == 2)
            clefChanged = false;
    }
    const bool clefAtStart =
        style && style->boolValue(QStringLiteral("Global/showClefAtEachSystemStart"));
    bool showClef = false;
    bool showKey = false;
    if ((clefAtStart && bar == m_firstBar) || bar == 0 || clefChanged) {
        showClef = true;
        showKey = true;
    } else if (master && previous) {
        showKey = master->keySignature().getNbAccidentals() !=
                  previous->keySignature().getNbAccidentals();
    }
    bool showTime = bar == 0;
    if (!showTime && master && previous)
        showTime = master->hasFreeTime() != previous->hasFreeTime() ||
                   master->timeSignature() != previous->timeSignature();

    if (m_scoreView->isMultiRest() && m_renderer->allowMultirests() && bar > 0 &&
        m_renderer->isMultiRestBeginCandidate(bar - 1) && m_renderer->isMultiRestCandidate(bar)) {
        record.naturalWidth = 0;
        record.signatureSpacing = 0;
        m_offsetSets.push_back(offsets);
        return;
    }

    int clefWidth = 0;
    int keyWidth = 0;
    int timeWidth = 0;
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Track* t = track(m_staves[s].trackIndex);
        KVStaffRenderer* r = t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        if (!r || !b)
            continue;
        setCurrentStaff(s);
        if (showClef) {
            int left = 0, right = 0;
            r->clefWidth(b, &left, &right);
            clefWidth = std::max(clefWidth, right - left);
        }
        if (showKey) {
            int left = 0, right = 0;
            r->keySignatureWidth(b, &left, &right);
            keyWidth = std::max(keyWidth, right - left);
        }
        if (showTime) {
            int left = 0, right = 0;
            r->timeSignatureWidth(b, &left, &right);
            double width = right - left;
            if (master && master->hasFreeTime())
                width += r->glyphInkRect(136).width() + r->glyphInkRect(137).width();
            timeWidth = std::max(timeWidth, int(width));
        }
    }
    record.signatureSpacing = clefWidth + keyWidth + timeWidth;

    int x = record.signatureSpacing;
    if (master && master->hasRepeatStart())
        x += 2 * space;
    x += int(float(space) * m_style.marginBeforeFirstNote);
    const int contentStart = x;
    if (bar != m_firstBar && m_style.codaSplit && master && master->parentMasterTrack() &&
        (master->parentMasterTrack()->barHasCoda(bar) ||
         master->parentMasterTrack()->barHasDoubleCoda(bar)))
        x += m_renderer->millimetersToPixels(double(int(m_style.codaSplitWidth)), 0.0).width();

    // Rhythmic spacing: the offsets of every staff placed in proportion to their durations,
    // the shortest duration taking its spacing width.
    const float stretch = style ? style->floatValue(QStringLiteral("Global/stretchFactor")) : 1.0f;
    utils::rational shortest;
    bool haveShortest = false;
    utils::rational lastLength;
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        if (!b || b->isSimileBar())
            continue;
        const kv::Track* t = track(m_staves[s].trackIndex);
        if (KVStaffRenderer* r =
                t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr) {
            setCurrentStaff(s);
            r->prepareNotes(b);
        }
        for (int v = 0; v < b->voiceCount(); ++v) {
            const kv::Voice* voice = b->voice(v);
            for (int i = 0; voice && i < voice->beatCount(); ++i) {
                const kv::Beat* beat = voice->beat(i);
                offsets.insert(beat->drawingOffset());
                if (beat->isGraced())
                    continue;
                const utils::rational length = beat->rhythm().getLength();
                if (length > 0 && (!haveShortest || length < shortest)) {
                    shortest = length;
                    haveShortest = true;
                }
            }
        }
    }
    if (!offsets.empty()) {
        const float d = haveShortest ? shortest.toFloat() : 1.0f;
        const float pixelsPerQuarter =
            std::max(1.0f, rhythmSpacingWidth(d) * stretch * float(space) / d);
        const utils::rational last = *offsets.rbegin();
        for (int s = 0; s < m_staves.size(); ++s) {
            const kv::Bar* b = barOf(m_firstStaff + s, bar);
            for (const kv::Beat* beat :
                 b ? b->findBeatAtDrawingOffset(last) : std::vector<kv::Beat*>()) {
                const utils::rational length = beat->rhythm().getLength();
                if (length > lastLength)
                    lastLength = length;
            }
        }
        for (const utils::rational& offset : offsets) {
            OffsetSpacing spacing;
            spacing.x = x + int(offset.toFloat() * pixelsPerQuarter);
            m_offsetSpacings.push_back(spacing);
        }
        x = m_offsetSpacings.back().x + int(lastLength.toFloat() * pixelsPerQuarter);
    }
    m_offsetSets.push_back(offsets);

    // At least the room of a quarter note.
    int minLeft = 0;
    int maxRight = 0;
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Track* t = track(m_staves[s].trackIndex);
        KVStaffRenderer* r = t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
        if (!r)
            continue;
        setCurrentStaff(s);
        int left = 0;
        int right = 0;
        r->headExtent(4, 0, 0, &left, &right);
        right += int(rhythmSpacingWidth(1.0f) * stretch * float(space));
        minLeft = std::min(minLeft, left);
        maxRight = std::max(maxRight, right);
    }
    if (x - contentStart < maxRight - minLeft)
        x += maxRight - minLeft - (x - contentStart);

    x += int(float(space) * (m_style.marginAfterLastNote + 1.0f));
    if (master && master->hasRepeatEnd())
        x += space;
    record.naturalWidth = x;
}

double KVScoreSystem::barWidthRatio(int bar) const
{
    if (m_renderer) {
        const DisplayMode mode = m_renderer->displayMode();
        if (mode == HorizontalScreenDisplay || mode == VerticalScreenDisplay)
            return 1.0;
    }
    if (m_dragging && !m_draggingEnd && barSlot(bar) < m_dragRatios.size())
        return m_dragRatios[barSlot(bar)];
    if (m_renderer && m_renderer->allowMultirests() && m_scoreView && m_scoreView->isMultiRest() &&
        bar > m_firstBar && m_renderer->isMultiRestBeginCandidate(bar - 1) &&
        m_renderer->isMultiRestCandidate(bar))
        return 0.0;
    double ratio = 1.0;
    if (m_renderer && m_renderer->barMeasures().size() > m_lastBar) {
        int sum = 0;
        for (int b = m_firstBar; b <= m_lastBar; ++b)
            sum += naturalBarWidth(b);
        ratio = double(naturalBarWidth(bar)) / double(sum == 0 ? 1 : sum);
    }
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score)
        return ratio;
    if (m_scoreView->isMultiTrack()) {
        const kv::MasterBar* master = score->masterTrack()->masterBar(bar);
        return master ? master->attribute(kv::attr::MasterBarWidthRatio, utils::Variant(ratio))
                            .getDouble()
                      : ratio;
    }
    const kv::Track* t = m_staves.isEmpty() ? nullptr : track(m_staves[0].trackIndex);
    const kv::Bar* b = t ? t->bar(bar, 0) : nullptr;
    return b ? b->attribute(kv::attr::BarWidthRatio, utils::Variant(ratio)).getDouble() : ratio;
}

int KVScoreSystem::barWidth(int bar) const
{
    if (naturalMode())
        return scaleToRequestedWidth(naturalBarWidth(bar));
    const int content = size().width() - headerStartX();
    if (bar == m_lastBar && m_renderer && m_lastBar + 1 != m_renderer->barCount())
        return content - (barX(bar) - barX(m_firstBar));
    return int(content * barWidthRatio(bar) / m_ratioSum);
}

int KVScoreSystem::barX(int bar) const
{
    int x = m_position.x() + headerStartX();
    for (int b = m_firstBar; b < bar; ++b)
        x += barWidth(b);
    return x;
}

int KVScoreSystem::offsetX(int bar, const utils::rational& offset) const
{
    const OffsetSpacing& first = m_offsetSpacings[size_t(firstOffsetSpacing(bar))];
    const OffsetSpacing& record = offsetSpacing(bar, offset);
    int natural = barLayout(bar).naturalWidth - first.x;
    if (natural == 0)
        natural = 1;
    const int actual = barWidth(bar) - first.x;
    return barX(bar) + first.x + int(qint64(record.x - first.x) * actual / natural);
}

QRect KVScoreSystem::barRect(int bar, int staff) const
{
    if (!containsBar(bar) || staffSlot(staff) < 0 || staffSlot(staff) >= m_staves.size() ||
        size_t(staffSlot(staff)) >= m_staffLayouts.size())
        return {};
    QRect rect = staffRect(staff);
    rect.translate(barX(bar) - barX(m_firstBar), 0);
    rect.setWidth(barWidth(bar));
    return rect;
}

int KVScoreSystem::lastResizableBar() const
{
    int bar = m_lastBar - 1;
    if (m_renderer && m_renderer->allowMultirests() && m_scoreView && m_scoreView->isMultiRest()) {
        while (m_firstBar < bar && m_renderer->isMultiRestCandidate(bar) &&
               m_renderer->isMultiRestCandidate(bar - 1))
            --bar;
    }
    return bar;
}

void KVScoreSystem::updatePositions()
{
    if (m_bars.empty())
        return;
    const int count = int(m_bars.size());
    for (BarLayout& record : m_bars)
        record.forcedWidth = m_style.sameSizeForAllBars ? m_naturalWidth / count : 0;
    for (KVStaffRenderer* r : m_staffRenderers)
        r->beginPlacement();
    m_position = QPoint(0, 0);
    if (m_live && m_staffLayouts.size() == size_t(m_staves.size())) {
        for (int s = 0; s < m_staves.size(); ++s) {
            setCurrentStaff(s);
            const kv::Track* t = track(m_staves[s].trackIndex);
            KVStaffRenderer* r =
                t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
            if (!r)
                continue;
            const int staff = m_firstStaff + s;
            for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
                const kv::Bar* b = barOf(staff, bar);
                if (!b || isBarCollapsed(bar) || b->isSimileBar())
                    continue;
                const int y = barRect(bar, staff).top() - m_staffLayouts[size_t(s)].top;
                for (const utils::rational& offset : m_offsetSets[size_t(barSlot(bar))]) {
                    if (!b->findBeatAtDrawingOffset(offset).empty())
                        r->placeBeat(b, offset, offsetX(bar, offset), y);
                }
            }
        }
    }
    for (KVStaffRenderer* r : m_staffRenderers)
        r->endPlacement();
}

int KVScoreSystem::stackStaves(int y, int firstBar, int lastBar)
{
    const int space = m_renderer->spaceSize();
    const int count = int(m_staves.size());
    int k = 1;
    for (int bar = firstBar; bar <= lastBar; ++bar) {
        const kv::MasterBar* master = masterBarOf(m_scoreView, bar);
        if (master && master->hasRepeatEnd() && master->repeatCount() > 2)
            k = 2;
    }
    for (int s = 0; s < count; ++s) {
        setCurrentStaff(s);
        const int staff = m_firstStaff + s;
        const StaffViewEntry& entry = m_staves[s];
        const bool opens = count >= 2 && s < count - 1 &&
                           m_staves[s + 1].trackIndex == entry.trackIndex &&
                           (s == 0 || m_staves[s - 1].trackIndex != entry.trackIndex);
        const bool closes = count >= 2 && s > 0 && m_staves[s - 1].trackIndex == entry.trackIndex &&
                            (s == count - 1 || m_staves[s + 1].trackIndex != entry.trackIndex);
        const kv::Track* t = track(entry.trackIndex);
        KVStaffRenderer* r = t ? staffRendererFor(t->type(), entry.trackViewType) : nullptr;
        int top = 0;
        int bottom = 0;
        if (r)
            r->clefHeight(barOf(staff, firstBar), &top, &bottom);
        if (opens)
            y += int(m_style.bracketCurveHeight * float(space));
        int lastTop = 0;
        int lastBottom = 0;
        int contentTop = 0;
        int contentBottom = 0;
        for (int bar = firstBar; bar <= lastBar && r; ++bar) {
            const kv::Bar* b = barOf(staff, bar);
            int barTop = 0;
            int barBottom = 0;
            r->staffExtent(b, &barTop, &barBottom);
            top = std::min(top, barTop);
            bottom = std::max(bottom, barBottom);
            lastTop = barTop;
            lastBottom = barBottom;
            if (!b || isBarCollapsed(bar) || b->simileMark() != 0)
                continue;
            // The notes' own height until the beats report their extents.
            for (int v = 0; v < b->voiceCount(); ++v) {
                const kv::Voice* voice = b->voice(v);
                for (int i = 0; voice && i < voice->beatCount(); ++i) {
                    for (const kv::Note* note : voice->beat(i)->notes()) {
                        const int ny = r->yOfLine(r->lineOfNote(note)) + r->lineZeroOffset(0);
                        contentTop = std::min(contentTop, ny - space);
                        contentBottom = std::max(contentBottom, ny + space);
                    }
                }
            }
        }
        contentTop = std::min(contentTop, -k * space);
        top = std::min({top, contentTop, lastTop});
        bottom = std::max({bottom, contentBottom, lastBottom}) + space;
        StaffLayout& layout = m_staffLayouts[size_t(s)];
        layout.bandsBelow = 0;
        layout.bandsAbove = 0;
        layout.linesHeight = lastBottom - lastTop;
        if (r) {
            int linesTop = 0;
            int linesBottom = 0;
            r->linesExtent(barOf(staff, lastBar), &linesTop, &linesBottom);
            layout.linesHeight = linesBottom - linesTop;
        }
        layout.top = top;
        layout.height = bottom - top;
        layout.contentTop = std::min(contentTop, top);
        layout.originY = layout.bandsAbove + y - layout.top;
        y += layout.bandsAbove + layout.bandsBelow + layout.height;
        if (s < count - 1)
            y += space * (m_staves[s + 1].trackIndex == entry.trackIndex
                              ? m_style.insertSizeSameTrack
                              : m_style.insertSize);
        if (closes)
            y += int(m_style.bracketCurveHeight * float(space));
    }
    return y;
}

void KVScoreSystem::resetArcs(int firstBar)
{
    for (int s = 0; s < m_staves.size(); ++s) {
        setCurrentStaff(s);
        const kv::Track* t = track(m_staves[s].trackIndex);
        KVStaffRenderer* r = t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
        if (!r)
            continue;
        r->clearArcs();
        const int staff = m_firstStaff + s;
        const QRect rect = barRect(firstBar, staff);
        r->prepareBandPass(t, rect.left() - headerStartX(),
                           rect.top() - m_staffLayouts[size_t(s)].top);
    }
    updatePositions();
}
