#pragma once

#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>

// Everything the program is asked to open, in one line: files dropped on the window or chosen in
// the open dialog, files and library links named on the command line or handed over by later
// instances, scores fetched from the online library. Requests are opened one at a time, in the
// order they were asked. Opening a score runs events (the waiting widget), so a request may come
// while another one is being opened: it waits, and the next request is taken from the event loop
// as soon as the running one is done. GUI thread only.
class OpenRequestQueue : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        // What is asked, as the user named it: a path, a link, a library score.
        QString name;
        // Opens it; may run events.
        std::function<void()> open;
    };
    // True while a load that did not come from the queue is running: the queue waits for it.
    using BusyTest = std::function<bool()>;

    explicit OpenRequestQueue(BusyTest busy = {}, QObject* parent = nullptr);

    // Adds `request` after the waiting ones.
    void enqueue(Request request);
    // Opens the waiting requests in order, also those added meanwhile, until none is left or the
    // window is busy (the load it is busy with calls openPendingLater() when it ends). Does
    // nothing when called while a request is being opened: that opening goes on with the rest.
    void openPending();
    // Has the waiting requests opened from the event loop: the caller does not wait for them.
    void openPendingLater();
    // Drops every waiting request; the one being opened goes on.
    void clear();

    // True when no request waits and none is being opened: a request asked now is next.
    bool isIdle() const { return m_pending.empty() && !m_opening; }
    bool isOpening() const { return m_opening; }
    int pendingCount() const { return int(m_pending.size()); }
    // The names of the waiting requests, in the order they will open.
    QStringList pending() const;

private:
    BusyTest m_busy;
    std::deque<Request> m_pending;
    bool m_opening = false;
    bool m_scheduled = false;
};
