#pragma once

#include "widgets/messagepresenter.h"

#include <QHash>
#include <QList>

// A presenter for tests, handed to what is tested: records every box and answers from a queue of
// scripted buttons. With the queue empty it takes the box's escape choice (Cancel, Abort, No,
// Close or Ok, the first one the box offers), so an unscripted box never loops. File
// dialogs, to save or to open, are recorded too and answered from one queue of names (empty:
// cancelled). A notice is recorded with the boxes; it stays open until closeNotices(), and
// while it is open a notice of the same key replaces its record.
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
        m_notices.clear();
    }
    // The user closes every notice.
    void closeNotices() { m_notices.clear(); }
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
    void presentNotice(const QString& key, const Message& message) override;
    bool isNoticeOpen(const QString& key) const override { return m_notices.contains(key); }

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<Message> m_shown;
    QList<QString> m_fileNames;
    QList<FileDialog> m_fileDialogs;
    // The open notices, by key, at their place in m_shown.
    QHash<QString, qsizetype> m_notices;
};
