#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

class MessagePresenter;
class QDialogButtonBox;
class QGroupBox;
class QHttpMultiPart;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

// The report dialog: the user describes a crash, a bug or an idea, may send the current log
// (shown in the dialog, unpacked when it is a packed ".lgz" log) and attach two files; OK posts
// everything as one multipart form to the support form ("contactbeta.php") and closes the
// dialog once the answer has come and been shown. The answer is awaited without blocking: the
// dialog stays responsive, OK disabled, until the reply or the time limit; Cancel stops the
// upload and closes the dialog.
class CrashLogUploaderHandler : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        Crash = 0,
        Bug = 1,
        Idea = 2
    };
    // Largest attachment (and log) sent.
    static constexpr qint64 MaxAttachmentBytes = 10 << 20;
    static constexpr int ReplyTimeoutMs = 60000;

    // The log `logFileName` is looked for in the program's logs folder. The outcome of the
    // upload is shown through `messages` (null: not shown).
    CrashLogUploaderHandler(const QString& logFileName, int mode, const QString& logsFolder,
                            MessagePresenter* messages = nullptr);
    ~CrashLogUploaderHandler() override;

    // The file name sent for an attached path: its last component once backslashes are slashes.
    static QString attachmentName(const QString& path);
    // `name` made safe inside a quoted Content-Disposition parameter.
    static QByteArray quotedParameter(const QString& name);

    // The upload; the dialog stays open when the subject or the message is empty.
    void accept() override;
    // Closes the dialog; while the upload runs, stops it first (uploadFinished(false), no message).
    void reject() override;
    bool isUploading() const { return m_reply != nullptr; }

signals:
    // The upload has ended (with whatever answer) and the dialog is closing.
    void uploadFinished(bool delivered);

protected:
    // Shows a message box; tests replace it.
    virtual void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);

private slots:
    void slotFinished();
    void slotError();
    void browseButtonClicked();

private:
    void buildForm();
    QHttpMultiPart* buildBody(QString& problem);
    void finishUpload(bool delivered);

    QString m_logFileName;
    QString m_logsFolder;
    int m_mode = Crash;
    MessagePresenter* m_messages = nullptr;
    bool m_errorShown = false;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;

    QLabel* m_reasonLabel = nullptr;
    QLineEdit* m_subject = nullptr;
    QTextEdit* m_problemText = nullptr;
    QGroupBox* m_sendLog = nullptr;
    QPlainTextEdit* m_logPreview = nullptr;
    QLineEdit* m_addedFile1 = nullptr;
    QLineEdit* m_addedFile2 = nullptr;
    QPushButton* m_browse1 = nullptr;
    QPushButton* m_browse2 = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
