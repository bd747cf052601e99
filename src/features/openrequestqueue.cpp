/*
 * Runs requests one at a time, first in, first out, though running one may let others arrive.
 */
#include "features/openrequestqueue.h"

#include <QScopeGuard>
#include <QTimer>

OpenRequestQueue::OpenRequestQueue(BusyTest busy, QObject* parent)
    : QObject(parent), m_busy(std::move(busy))
{
}

void OpenRequestQueue::enqueue(Request request)
{
    m_pending.push_back(std::move(request));
}

void OpenRequestQueue::openPendingLater()
{
    if (m_scheduled || m_pending.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        openPending();
    });
}

void OpenRequestQueue::openPending()
{
    if (m_opening)
        return;
    m_opening = true;
    // The guard resets the flag on every way out, even an exception; left set, it would block all
    // later openings.
    const auto done = qScopeGuard([this] { m_opening = false; });
    while (!m_pending.empty() && !(m_busy && m_busy())) {
        // Moved out and removed before it runs, because opening may run events that add to or
        // clear the deque.
        Request request = std::move(m_pending.front());
        m_pending.pop_front();
        if (request.open)
            request.open();
    }
}

void OpenRequestQueue::clear()
{
    m_pending.clear();
}

QStringList OpenRequestQueue::pending() const
{
    QStringList names;
    for (const Request& request : m_pending)
        names << request.name;
    return names;
}
