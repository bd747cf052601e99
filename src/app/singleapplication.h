#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <functional>

class SingleInstanceChannel;

// A GUI application that knows whether another instance of the program runs for this user,
// hands it a text, and receives the texts of later instances. The activation window is raised
// and activated for every message taken, after the receivers of messageReceived have run.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    // An empty socket path means SingleInstanceChannel::defaultSocketPath().
    SingleApplication(int& argc, char** argv, const QString& socketPath = {});
    ~SingleApplication() override;

    bool isRunning() const;
    // See SingleInstanceChannel::sendMessage.
    bool sendMessage(const QString& message, int timeoutMs = 5000) const;
    // See SingleInstanceChannel::setMessagesHeld: the messages of later instances wait,
    // unanswered, until the program can act on them.
    void setMessagesHeld(bool held);

    // See SingleInstanceChannel::setMessageTaker: a message the taker refuses reaches neither
    // the receivers of messageReceived nor the activation window, and its sender is not answered.
    void setMessageTaker(std::function<bool(const QString& message)> taker);

    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_window; }

public slots:
    // Shows the activation window, restored when minimised, raised and active.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private:
    void onChannelMessage(const QString& message);

    SingleInstanceChannel* m_channel = nullptr;
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
};
