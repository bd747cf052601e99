#pragma once

#include <QObject>

class QSocketNotifier;

// Wakes the GUI thread from the audio thread without an allocation, a lock or a Qt event: wake()
// adds to an eventfd that a socket notifier of the GUI thread watches, and woken() follows on the
// GUI thread, once for any number of wakes since the last. What the GUI thread is to look at is
// handed over by the caller (atomics, or a lock held only for a copy).
//
// Threads: created, deleted and emitting on the GUI thread; wake() from any thread.
class GuiThreadWakeup : public QObject
{
    Q_OBJECT

public:
    explicit GuiThreadWakeup(QObject* parent = nullptr);
    ~GuiThreadWakeup() override;

    // Any thread.
    void wake();

signals:
    void woken();

private:
    void drain();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
