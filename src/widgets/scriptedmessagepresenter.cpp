#include "widgets/scriptedmessagepresenter.h"

ScriptedMessagePresenter::ScriptedMessagePresenter() : m_previous(&MessagePresenter::current())
{
    MessagePresenter::install(this);
}

ScriptedMessagePresenter::~ScriptedMessagePresenter()
{
    MessagePresenter::install(m_previous);
}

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
    for (auto escape : {QMessageBox::Cancel, QMessageBox::Abort, QMessageBox::No,
                        QMessageBox::Close, QMessageBox::Ok}) {
        if (message.buttons.testFlag(escape))
            return escape;
    }
    return QMessageBox::NoButton;
}
