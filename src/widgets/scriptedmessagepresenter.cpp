/*
 * Records each request first, then answers boxes and file dialogs from the front of their queues,
 * so answers are used in the order they were added.
 */
#include "widgets/scriptedmessagepresenter.h"

QString ScriptedMessagePresenter::presentSaveFileDialog(const FileDialog& dialog)
{
    m_fileDialogs.append(dialog);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

QString ScriptedMessagePresenter::presentOpenFileDialog(const FileDialog& dialog)
{
    return presentSaveFileDialog(dialog);
}

QMessageBox::StandardButton ScriptedMessagePresenter::present(const Message& message)
{
    m_shown.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return escapeButton(message.buttons);
}

void ScriptedMessagePresenter::presentNotice(const QString& key, const Message& message)
{
    if (const auto open = m_notices.constFind(key); open != m_notices.constEnd()) {
        m_shown[*open] = message;
        return;
    }
    // The size before the append is the index the new record will get, so the insert must come
    // first.
    m_notices.insert(key, m_shown.size());
    m_shown.append(message);
}
