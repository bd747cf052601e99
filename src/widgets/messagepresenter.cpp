#include "widgets/messagepresenter.h"

#include "widgets/boxmessagepresenter.h"

namespace {

MessagePresenter* installedPresenter = nullptr;

QMessageBox::StandardButton showWith(MessagePresenter::Icon icon, QWidget* parent,
                                     const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return MessagePresenter::show({icon, parent, title, text, buttons, defaultButton});
}

} // namespace

MessagePresenter::~MessagePresenter()
{
    if (installedPresenter == this)
        installedPresenter = nullptr;
}

void MessagePresenter::install(MessagePresenter* presenter)
{
    installedPresenter = presenter;
}

MessagePresenter& MessagePresenter::current()
{
    static BoxMessagePresenter boxes;
    return installedPresenter ? *installedPresenter : boxes;
}

QMessageBox::StandardButton MessagePresenter::show(const Message& message)
{
    return current().present(message);
}

QString MessagePresenter::saveFileName(const FileDialog& dialog)
{
    return current().presentSaveFileDialog(dialog);
}

QString MessagePresenter::openFileName(const FileDialog& dialog)
{
    return current().presentOpenFileDialog(dialog);
}

QMessageBox::StandardButton MessagePresenter::information(QWidget* parent, const QString& title,
                                                          const QString& text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton)
{
    return showWith(Icon::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessagePresenter::warning(QWidget* parent, const QString& title,
                                                      const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    return showWith(Icon::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessagePresenter::critical(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return showWith(Icon::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessagePresenter::question(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return showWith(Icon::Question, parent, title, text, buttons, defaultButton);
}
