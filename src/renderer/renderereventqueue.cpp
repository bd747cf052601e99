/*
 * Keeps pending relayout requests short by refusing those already covered and merging the rest. A
 * pushed request is normalised, checked against the queue, appended and coalesced, and then the
 * owner's callback runs. Merging rescans from the front after each change until a scan finds
 * nothing to do. The other ways of adding requests skip the checks of push but share the same
 * append step.
 */
#include "renderer/renderereventqueue.h"

#include <cstdio>
#include <utility>

bool RendererEventQueue::push(int type, int firstBar, int lastBar)
{
    // Normalised before the coverage checks: 5..5 becomes bar 5 and 7..3 becomes 3..7. The -1 test
    // has to come before the swap, which would otherwise make a range starting at -1.
    if (type == BarRange) {
        if (firstBar == lastBar || lastBar == -1) {
            type = Bar;
            lastBar = 0;
        } else if (firstBar > lastBar)
            std::swap(firstBar, lastBar);
    }
    switch (type) {
    case Full:
    case FullAlias:
        // A full relayout covers whatever was waiting, including an earlier full one, whose bars
        // are replaced by the new ones.
        m_events.clear();
        break;
    case Bar:
        for (const RendererEvent& queued : m_events) {
            if (queued.type == Full || (queued.type == Bar && queued.firstBar == firstBar) ||
                (queued.type == BarRange && queued.firstBar <= firstBar &&
                 firstBar <= queued.lastBar))
                return false;
        }
        break;
    case BarRange:
        for (const RendererEvent& queued : m_events) {
            if (queued.type == Full || (queued.type == BarRange && queued.firstBar <= firstBar &&
                                        lastBar <= queued.lastBar))
                return false;
        }
        break;
    case BarsAdded:
    case Vertical:
    case Rebuild:
        // Repeated vertical or rebuild requests pass this check and are removed by coalesce after
        // the append.
        if (hasFull())
            return false;
        break;
    default:
        std::printf("KVRendererImpl::pushEvent : unknown event type\n");
        std::fflush(stdout);
        return false;
    }
    // The alias is stored as Full because the other checks compare with Full alone.
    append({type == FullAlias ? int(Full) : type, firstBar, lastBar});
    return true;
}

void RendererEventQueue::append(const RendererEvent& event)
{
    m_events.append(event);
    coalesce();
    // The callback runs after merging and receives the request as appended, not the merged entry
    // it may have become part of.
    if (m_onPending)
        m_onPending(event);
}

void RendererEventQueue::resetToFull(int firstBar, int lastBar)
{
    m_events.clear();
    append({Full, firstBar, lastBar});
}

void RendererEventQueue::appendUnlessFull(const RendererEvent& event)
{
    if (!hasFull())
        append(event);
}

bool RendererEventQueue::hasFull() const
{
    for (const RendererEvent& queued : m_events) {
        if (queued.type == Full)
            return true;
    }
    return false;
}

QVector<RendererEvent> RendererEventQueue::takeAll()
{
    // The queue is emptied before the caller handles the result, so requests added meanwhile
    // collect in a fresh list.
    return std::exchange(m_events, {});
}

void RendererEventQueue::coalesce()
{
    if (m_events.isEmpty() || (m_events.size() == 1 && m_events.front().type == Full))
        return;
    // Ends because each successful scan removes one entry. Bars 1, 3, 2 first become 1..2 and 3,
    // then 1..3 on the next scan.
    while (coalesceOnce()) {
    }
}

// One scan from the front; true when it changed the queue (the caller scans again).
bool RendererEventQueue::coalesceOnce()
{
    bool vertical = false;
    bool rebuild = false;
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        RendererEvent& a = m_events[i];
        if (a.type == Vertical || a.type == Rebuild) {
            bool& met = a.type == Vertical ? vertical : rebuild;
            if (met) {
                // The earlier request keeps its place and the later one goes. Returning at once
                // matters, since removal shifts the indexes and can invalidate the reference a.
                m_events.remove(i);
                return true;
            }
            met = true;
            continue;
        }
        for (qsizetype j = i + 1; j < m_events.size(); ++j) {
            if (merge(a, m_events[j])) {
                m_events.remove(j);
                return true;
            }
        }
    }
    return false;
}

// On success a holds the union and the caller must remove b; on failure a is unchanged. Types
// other than Bar and BarRange never merge here.
bool RendererEventQueue::merge(RendererEvent& a, const RendererEvent& b)
{
    const auto become = [&a](int first, int last) {
        a = {BarRange, first, last};
        return true;
    };
    if (a.type == Bar && b.type == Bar) {
        // Single bars join only when adjacent: 4 and 5 give 4..5, in either order.
        if (b.firstBar == a.firstBar + 1)
            return become(a.firstBar, b.firstBar);
        if (a.firstBar == b.firstBar + 1)
            return become(b.firstBar, a.firstBar);
    } else if (a.type == Bar && b.type == BarRange) {
        if (b.firstBar == a.firstBar + 1)
            return become(a.firstBar, b.lastBar);
        if (a.firstBar == b.lastBar + 1)
            return become(b.firstBar, a.firstBar);
    } else if (a.type == BarRange && b.type == Bar) {
        if (b.firstBar == a.lastBar + 1)
            return become(a.firstBar, a.lastBar + 1);
        if (a.firstBar == b.firstBar + 1)
            return become(a.firstBar - 1, a.lastBar);
    } else if (a.type == BarRange && b.type == BarRange) {
        const int f = a.firstBar;
        const int l = a.lastBar;
        const int g = b.firstBar;
        const int m = b.lastBar;
        const auto within = [](int lo, int x, int hi) { return lo <= x && x <= hi; };
        // When b lies inside a, nothing needs changing, but true is still returned so that b is
        // removed.
        if (within(f, g, l) && within(f, m, l))
            return true;
        if (within(g, f, m) && within(g, l, m))
            return become(g, m);
        // Containment is ruled out by now, so b extends past the end of a: 3..6 and 5..9 give
        // 3..9. The last case mirrors this at the front.
        if (within(f, g, l))
            return become(f, m);
        if (within(f, m, l))
            return become(g, l);
    }
    return false;
}
