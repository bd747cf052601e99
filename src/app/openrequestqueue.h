#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QTimer;

// What the program is asked to open from outside (its own command line, the messages of later
// instances), waiting to be opened one after the other in the order it came. Opening a score
// runs events (the waiting widget), so a request may come while another is being opened, or
// while the window loads a document of its own accord: it waits its turn and is never dropped.
// GUI thread only.
class OpenRequestQueue : public QObject
{
    Q_OBJECT

public:
    using Opener = std::function<void(const QString& request)>;
    using BusyTest = std::function<bool()>;
    static constexpr int RetryMs = 100;

    // `open` opens one request (and may run events meanwhile); `busy` is true while the window
    // loads a document and cannot take another one.
    OpenRequestQueue(Opener open, BusyTest busy, QObject* parent = nullptr);

    // Adds `request` after the waiting ones.
    void enqueue(const QString& request);
    // Has the waiting requests opened from the event loop (openPending): the caller does not wait
    // for the opening.
    void openPendingLater();
    int pendingCount() const { return int(m_pending.size()); }
    QStringList pending() const { return m_pending; }

public slots:
    // Opens the waiting requests in order, also those added meanwhile, until none is left or the
    // window is busy; then it tries again every RetryMs until the window is free. Does nothing
    // when called while a request is being opened: that opening goes on with the rest.
    void openPending();

private:
    Opener m_open;
    BusyTest m_busy;
    QStringList m_pending;
    QTimer* m_retry;
    bool m_opening = false;
    bool m_scheduled = false;
};
