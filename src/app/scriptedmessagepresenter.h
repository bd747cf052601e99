#pragma once

#include "app/messagepresenter.h"

#include <QList>

// A presenter for tests: installs itself for its lifetime, records every box and answers from a
// queue of scripted buttons. With the queue empty it takes the box's escape choice (Cancel,
// Abort, No, Close or Ok, the first one the box offers), so an unscripted box never loops.
class ScriptedMessagePresenter : public MessagePresenter
{
public:
    ScriptedMessagePresenter();
    ~ScriptedMessagePresenter() override;

    void enqueue(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    const QList<Message>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

    QMessageBox::StandardButton present(const Message& message) override;

private:
    MessagePresenter* m_previous = nullptr;
    QList<QMessageBox::StandardButton> m_answers;
    QList<Message> m_shown;
};
