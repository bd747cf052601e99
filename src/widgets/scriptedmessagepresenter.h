#pragma once

#include "widgets/messagepresenter.h"

#include <QList>

// A presenter for tests, handed to what is tested: records every box and answers from a queue of
// scripted buttons. With the queue empty it takes the box's escape choice (Cancel, Abort, No,
// Close or Ok, the first one the box offers), so an unscripted box never loops. File
// dialogs, to save or to open, are recorded too and answered from one queue of names (empty:
// cancelled).
class ScriptedMessagePresenter : public MessagePresenter
{
public:
    void enqueue(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    void enqueueFileName(const QString& name) { m_fileNames.append(name); }
    const QList<Message>& shown() const { return m_shown; }
    const QList<FileDialog>& fileDialogs() const { return m_fileDialogs; }
    void clear()
    {
        m_shown.clear();
        m_fileDialogs.clear();
    }
    // Forgets the record and the answers not taken yet, as if newly made.
    void reset()
    {
        clear();
        m_answers.clear();
        m_fileNames.clear();
    }

    QMessageBox::StandardButton present(const Message& message) override;
    QString presentSaveFileDialog(const FileDialog& dialog) override;
    QString presentOpenFileDialog(const FileDialog& dialog) override;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<Message> m_shown;
    QList<QString> m_fileNames;
    QList<FileDialog> m_fileDialogs;
};
