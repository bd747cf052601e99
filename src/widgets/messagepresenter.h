#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class QWidget;

// The one way the shell shows a modal message box or file dialog. Production code calls the static
// helpers; they hand the box to the installed presenter, by default one that shows a real
// QMessageBox. Tests install a ScriptedMessagePresenter, which records the boxes and answers them.
class MessagePresenter
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Critical,
        Question
    };

    struct Message
    {
        Icon icon = Icon::None;
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    struct FileDialog
    {
        QWidget* parent = nullptr;
        QString caption;
        QString directory;
        QString filter;
        QString* selectedFilter = nullptr;
        QFileDialog::Options options;
    };

    virtual ~MessagePresenter();

    // Shows the box and returns the button chosen. GUI thread only.
    virtual QMessageBox::StandardButton present(const Message& message) = 0;
    // Asks for a file name to save to; empty when the user cancels. GUI thread only.
    virtual QString presentSaveFileDialog(const FileDialog& dialog) = 0;
    // Asks for an existing file to open; empty when the user cancels. GUI thread only.
    virtual QString presentOpenFileDialog(const FileDialog& dialog) = 0;

    // Routes every later box to `presenter` (not owned); null restores the real boxes.
    static void install(MessagePresenter* presenter);
    static MessagePresenter& current();

    static QMessageBox::StandardButton show(const Message& message);
    static QString saveFileName(const FileDialog& dialog);
    static QString openFileName(const FileDialog& dialog);
    static QMessageBox::StandardButton
    information(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    warning(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    critical(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};
