/*
 * Drains a first-in, first-out list in one loop, entered from a zero-delay timer, the retry timer
 * or a direct call.
 */
#include "app/openrequestqueue.h"

#include <QScopeGuard>
#include <QTimer>

OpenRequestQueue::OpenRequestQueue(Opener open, BusyTest busy, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_busy(std::move(busy)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &OpenRequestQueue::openPending);
}

void OpenRequestQueue::enqueue(const QString& request)
{
    m_pending.append(request);
}

void OpenRequestQueue::openPendingLater()
{
    if (m_scheduled || m_opening)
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
    // Clears the flag on the busy return too; left set, it would make the retry do nothing.
    const auto done = qScopeGuard([this] { m_opening = false; });
    while (!m_pending.isEmpty()) {
        if (m_busy && m_busy()) {
            m_retry->start();
            return;
        }
        // Taken off before the call, so a nested enqueue only appends and the loop finds it next.
        m_open(m_pending.takeFirst());
    }
}
