/*
 * Joins a QApplication to a single-instance channel, its child, which does the sending, holding
 * and refusing. Messages come back through the channel's signal, are emitted again here, and then
 * bring up the activation window if one is set with activation on.
 */
#include "app/singleapplication.h"

#include "app/singleinstancechannel.h"

#include <QWidget>

SingleApplication::SingleApplication(int& argc, char** argv, const QString& socketPath)
    : QApplication(argc, argv), m_channel(new SingleInstanceChannel(socketPath, this))
{
    connect(m_channel, &SingleInstanceChannel::messageReceived, this,
            &SingleApplication::onChannelMessage);
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const
{
    return m_channel->isRunning();
}

bool SingleApplication::sendMessage(const QString& message, int timeoutMs) const
{
    return m_channel->sendMessage(message, timeoutMs);
}

void SingleApplication::setMessagesHeld(bool held)
{
    m_channel->setMessagesHeld(held);
}

void SingleApplication::setMessageTaker(std::function<bool(const QString& message)> taker)
{
    m_channel->setMessageTaker(std::move(taker));
}

void SingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_window = window;
    m_activateOnMessage = activateOnMessage;
}

void SingleApplication::activateWindow()
{
    // The guarded pointer turns null when the window is destroyed, so a late message is harmless
    // here.
    if (!m_window)
        return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SingleApplication::onChannelMessage(const QString& message)
{
    // The channel acknowledges after this returns, so a slow, directly connected receiver keeps
    // the sender waiting.
    emit messageReceived(message);
    if (m_activateOnMessage)
        activateWindow();
}
