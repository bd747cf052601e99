#pragma once

#include <QVector>

#include <functional>

// One relayout request of the renderer. The type says what the drain does:
//   0 full relayout                          (4 is queued as 0)
//   1 one bar, firstBar                      (lastBar is not read)
//   2 bars firstBar..lastBar, firstBar < lastBar
//   3 bars firstBar..lastBar added           (measured alone when they end the score)
//   5 every system laid out again vertically
//   6 systems rebuilt from the existing bar measurements
struct RendererEvent
{
    int type = 0;
    int firstBar = 0;
    int lastBar = 0;

    bool operator==(const RendererEvent&) const = default;
};

// The renderer's queue of relayout requests. Every request is checked against the queue and
// merged into it, so that a burst of edits leaves one full relayout, or a short list of
// disjoint bar ranges and single bars with at most one vertical and one rebuild request.
// GUI thread only.
class RendererEventQueue
{
public:
    enum Type : int
    {
        Full = 0,
        Bar = 1,
        BarRange = 2,
        BarsAdded = 3,
        FullAlias = 4,
        Vertical = 5,
        Rebuild = 6,
    };

    // Queues one request with merging; an unknown type is reported on standard output and
    // dropped. True when something was appended.
    bool push(int type, int firstBar, int lastBar);
    // Appends without the checks of push, then merges (the score-event handlers use it for
    // their "unless a full relayout is queued" and full-reset forms).
    void append(const RendererEvent& event);
    // Merges neighbouring and overlapping bar requests and drops repeated vertical and rebuild
    // requests, in place, until nothing changes.
    void coalesce();
    // Empties the queue and appends one full relayout carrying the given bars.
    void resetToFull(int firstBar = 0, int lastBar = 0);
    // Appends the request unless a full relayout is queued.
    void appendUnlessFull(const RendererEvent& event);

    // Called with every request appended, so that the owner can drop what it invalidates and
    // schedule a drain.
    void setOnPending(std::function<void(const RendererEvent&)> onPending)
    {
        m_onPending = std::move(onPending);
    }

    bool hasFull() const;
    bool isEmpty() const { return m_events.isEmpty(); }
    void clear() { m_events.clear(); }
    const QVector<RendererEvent>& events() const { return m_events; }
    // The queued requests in order; the queue is left empty.
    QVector<RendererEvent> takeAll();

private:
    // Applies the first merge of the table that fits A against a later B; true when merged.
    static bool merge(RendererEvent& a, const RendererEvent& b);
    bool coalesceOnce();

    QVector<RendererEvent> m_events;
    std::function<void(const RendererEvent&)> m_onPending;
};
