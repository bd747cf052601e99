#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class QWidget;

// The one way the shell shows a modal message box or file dialog. The application makes one
// presenter (a BoxMessagePresenter, which shows real boxes) and hands it to the parts that talk to
// the user; tests hand in a ScriptedMessagePresenter, which records the boxes and answers them.
// Parts made without a presenter use none(), which shows nothing.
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
    // Shows a notice that does not wait for the user: the call returns at once. While the notice
    // shown under the same `key` is still open, it takes the new title and text instead of a
    // second box opening. GUI thread only.
    virtual void presentNotice(const QString& key, const Message& message) = 0;
    // True while the notice shown under `key` is open. GUI thread only.
    virtual bool isNoticeOpen(const QString& key) const = 0;

    // A presenter that shows nothing: each box takes its escape choice (see escapeButton), each
    // file dialog is cancelled. Stateless and shared.
    static MessagePresenter& none();
    // The choice of a box closed without an answer: Cancel, Abort, No, Close or Ok, the first
    // one the box offers; NoButton when it offers none of them.
    static QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons);

    QMessageBox::StandardButton show(const Message& message) { return present(message); }
    QString saveFileName(const FileDialog& dialog) { return presentSaveFileDialog(dialog); }
    QString openFileName(const FileDialog& dialog) { return presentOpenFileDialog(dialog); }
    void notice(const QString& key, const Message& message) { presentNotice(key, message); }
    QMessageBox::StandardButton
    information(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton
    warning(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton
    critical(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QMessageBox::StandardButton
    question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};
