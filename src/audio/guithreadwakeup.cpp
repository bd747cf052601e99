#include "audio/guithreadwakeup.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

GuiThreadWakeup::GuiThreadWakeup(QObject* parent)
    : QObject(parent), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GuiThreadWakeup::drain);
}

GuiThreadWakeup::~GuiThreadWakeup()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void GuiThreadWakeup::wake()
{
    if (m_fd >= 0) {
        // Fails only when the counter is full, and then the GUI thread is woken anyway.
        eventfd_write(m_fd, 1);
        return;
    }
    // Without an eventfd (the system refused one) a queued call does the same, at the cost of an
    // allocation on the calling thread.
    QMetaObject::invokeMethod(this, &GuiThreadWakeup::woken, Qt::QueuedConnection);
}

void GuiThreadWakeup::drain()
{
    eventfd_t count = 0;
    eventfd_read(m_fd, &count);
    emit woken();
}
