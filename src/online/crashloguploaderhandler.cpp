/*
 * Shows a dialog that collects a report (subject, description, optional log and up to two
 * attachments) and posts it as a multipart form. The constructor builds the widgets and previews
 * the log; nothing is sent until OK reaches accept(), which validates the input, has buildBody()
 * assemble the form and starts the request. m_reply is the state the steps share: non-null means
 * an upload is running, which blocks a second one and tells reject() there is something to abort.
 * A network error passes through slotError() and then slotFinished(), while a normal answer goes
 * to slotFinished() alone; both end in finishUpload(), which closes the dialog.
 */
#include "online/crashloguploaderhandler.h"

#include "online/libraryendpoints.h"
#include "os/usersettings.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHttpMultiPart>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Builds one plain form field. The name goes into the header unescaped, so pass only fixed names
// without quotes or line breaks; the value is body data and needs no escaping.
QHttpPart textPart(const char* name, const QByteArray& value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

} // namespace

// buildForm() has to run first, because the rest of the constructor fills and connects the widgets
// it creates. The presenter is only borrowed and may be null, in which case messages are dropped.
CrashLogUploaderHandler::CrashLogUploaderHandler(const QString& logFileName, int mode,
                                                 const QString& logsFolder,
                                                 MessagePresenter* messages)
    : QDialog(nullptr), m_logFileName(logFileName), m_logsFolder(logsFolder), m_mode(mode),
      m_messages(messages)
{
    buildForm();

    QFile log(m_logsFolder + QLatin1Char('/') + m_logFileName);
    // A log that is missing, not a regular file, over the limit or unreadable just leaves the
    // preview empty; the dialog still works.
    if (QFileInfo(log.fileName()).isFile() && log.size() <= MaxAttachmentBytes &&
        log.open(QIODevice::ReadOnly)) {
        QByteArray bytes = log.read(MaxAttachmentBytes);
        // Logs ending in .lgz, in any letter case, are unpacked for the preview only; buildBody()
        // attaches the file as it is on disk. qUncompress() returns an empty array for data it
        // cannot unpack, so the preview is then blank.
        if (m_logFileName.toUpper().endsWith(QLatin1String(".LGZ")))
            bytes = qUncompress(bytes);
        m_logPreview->setPlainText(QString::fromLocal8Bit(bytes));
    }

    connect(m_browse1, &QPushButton::clicked, this, &CrashLogUploaderHandler::browseButtonClicked);
    connect(m_browse2, &QPushButton::clicked, this, &CrashLogUploaderHandler::browseButtonClicked);

    // The mode picks the headline; a value outside these three keeps the "[reason]" placeholder,
    // and buildBody() then sends no tag.
    switch (m_mode) {
    case Crash:
        m_reasonLabel->setText(tr("Korvalin crashed."));
        break;
    case Bug:
        m_reasonLabel->setText(tr("You have found a bug."));
        break;
    case Idea:
        m_reasonLabel->setText(tr("You want to submit an idea."));
        // Hiding the box is not enough: buildBody() looks at the check state, so it must be
        // unchecked to keep the log out of an idea.
        m_sendLog->setChecked(false);
        m_sendLog->hide();
        break;
    default:
        break;
    }
    m_errorShown = false;
}

CrashLogUploaderHandler::~CrashLogUploaderHandler() = default;

// Creates the widgets and layouts, all owned through Qt parents, so the destructor has nothing to
// free. Most texts are looked up in the "CrashUploaderDialog" translation context, not the one
// tr() uses in this class; changing that string would lose their translations.
void CrashLogUploaderHandler::buildForm()
{
    setObjectName(QStringLiteral("CrashUploaderDialog"));
    setWindowTitle(QCoreApplication::translate("CrashUploaderDialog", "Crash uploader"));
    resize(602, 612);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(85, 95);
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/application/crash.png")));
    top->addWidget(logo);
    auto* texts = new QVBoxLayout;
    m_reasonLabel = new QLabel(QStringLiteral("[reason]"), this);
    m_reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    texts->addWidget(m_reasonLabel);
    auto* message = new QLabel(
        QCoreApplication::translate(
            "CrashUploaderDialog",
            "Please describe precisely the context (last actions) in which the crash "
            "occurred, and if possible in what way it can be reproduced.\nPlease attach the "
            "file you were working on when the crash occurred."),
        this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    texts->addWidget(message);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* context =
        new QGroupBox(QCoreApplication::translate("CrashUploaderDialog", "Context"), this);
    context->setObjectName(QStringLiteral("groupBox"));
    context->setFixedSize(564, 132);
    auto* contextLayout = new QGridLayout(context);
    auto* subjectLabel =
        new QLabel(QCoreApplication::translate("CrashUploaderDialog", "Subject"), context);
    subjectLabel->setObjectName(QStringLiteral("label"));
    m_subject = new QLineEdit(context);
    m_subject->setObjectName(QStringLiteral("subjectLineEdit"));
    m_problemText = new QTextEdit(context);
    m_problemText->setObjectName(QStringLiteral("problemText"));
    m_problemText->setAcceptRichText(false);
    contextLayout->addWidget(subjectLabel, 0, 0);
    contextLayout->addWidget(m_subject, 0, 1);
    contextLayout->addWidget(m_problemText, 1, 0, 1, 2);
    layout->addWidget(context);

    m_sendLog = new QGroupBox(QCoreApplication::translate("CrashUploaderDialog", "Send log"), this);
    m_sendLog->setObjectName(QStringLiteral("sendLogCheckBox"));
    m_sendLog->setCheckable(true);
    m_sendLog->setChecked(true);
    auto* logLayout = new QVBoxLayout(m_sendLog);
    m_logPreview = new QPlainTextEdit(m_sendLog);
    m_logPreview->setObjectName(QStringLiteral("logPreview"));
    m_logPreview->setReadOnly(true);
    m_logPreview->setFixedSize(564, 132);
    m_logPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    logLayout->addWidget(m_logPreview);
    connect(m_sendLog, &QGroupBox::toggled, m_logPreview, &QWidget::setEnabled);
    layout->addWidget(m_sendLog);

    auto* files = new QGroupBox(QCoreApplication::translate("CrashUploaderDialog", "Files"), this);
    files->setObjectName(QStringLiteral("groupBox_2"));
    auto* filesLayout = new QGridLayout(files);
    m_addedFile1 = new QLineEdit(files);
    m_addedFile1->setObjectName(QStringLiteral("addedFile1"));
    // Read-only, so a path gets here only through the file dialog; an empty field means no
    // attachment.
    m_addedFile1->setReadOnly(true);
    m_addedFile2 = new QLineEdit(files);
    m_addedFile2->setObjectName(QStringLiteral("addedFile2"));
    m_addedFile2->setReadOnly(true);
    m_browse1 =
        new QPushButton(QCoreApplication::translate("CrashUploaderDialog", "Add file"), files);
    m_browse1->setObjectName(QStringLiteral("browse1"));
    m_browse2 =
        new QPushButton(QCoreApplication::translate("CrashUploaderDialog", "Add file"), files);
    m_browse2->setObjectName(QStringLiteral("browse2"));
    filesLayout->addWidget(m_addedFile1, 0, 0);
    filesLayout->addWidget(m_browse1, 0, 1);
    filesLayout->addWidget(m_addedFile2, 1, 0);
    filesLayout->addWidget(m_browse2, 1, 1);
    layout->addWidget(files);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // OK runs this class's accept(), which starts the upload and leaves the dialog open until the
    // reply has finished.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &CrashLogUploaderHandler::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttonBox);
}

// Reduces a path to its last component, so the user's folders are not sent. Backslashes count as
// separators too: "C:\tmp\song.txt" becomes "song.txt", and a name without separators is returned
// whole.
QString CrashLogUploaderHandler::attachmentName(const QString& path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
}

// Makes a file name fit inside a quoted header parameter, where a quote or line break would end
// the value early. For example, my"song.txt becomes my%22song.txt; other bytes stay as UTF-8.
QByteArray CrashLogUploaderHandler::quotedParameter(const QString& name)
{
    QByteArray quoted;
    for (const char c : name.toUtf8()) {
        if (c == '"')
            quoted += "%22";
        else if (c == '\r')
            quoted += "%0D";
        else if (c == '\n')
            quoted += "%0A";
        else
            quoted += c;
    }
    return quoted;
}

void CrashLogUploaderHandler::showMessage(QMessageBox::Icon icon, const QString& title,
                                          const QString& text)
{
    MessagePresenter::Message message;
    // Only Critical is passed on as such; any other icon is shown as Information.
    message.icon = icon == QMessageBox::Critical ? MessagePresenter::Icon::Critical
                                                 : MessagePresenter::Icon::Information;
    message.parent = this;
    message.title = title;
    message.text = text;
    if (m_messages)
        m_messages->show(message);
}

// Serves both browse buttons and tells them apart by sender(), so it has to be invoked by their
// signals; a direct call would store nothing. Cancelling the file dialog keeps the earlier choice.
void CrashLogUploaderHandler::browseButtonClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select file"));
    if (path.isEmpty())
        return;
    if (sender() == m_browse1)
        m_addedFile1->setText(path);
    else if (sender() == m_browse2)
        m_addedFile2->setText(path);
}

// Returns a body without a parent, which the caller must delete or hand over. When problem comes
// back non-empty the body is incomplete and must not be sent; if both attachments are refused, the
// second text replaces the first.
QHttpMultiPart* CrashLogUploaderHandler::buildBody(QString& problem)
{
    // QHttpMultiPart picks a random boundary for every body: no attachment can end a part.
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->append(textPart("lng", "eng"));
    static const char* const tags[] = {"crash", "bug", "request"};
    // The mode indexes the array directly, so the tags must stay in the order of the enumerators;
    // the range check keeps other modes from reading outside it.
    if (m_mode >= Crash && m_mode <= Idea)
        body->append(textPart("tag", tags[m_mode]));
    body->append(textPart("topic", m_subject->text().toUtf8()));
    body->append(textPart("message", m_problemText->toPlainText().toUtf8()));
    body->append(textPart(
        "userid", userSettings().value(QStringLiteral("updater/userid")).toString().toUtf8()));
    body->append(textPart("build", QByteArray::number(11205)));
    body->append(textPart("beta", "false"));
    body->append(textPart("os", LibraryEndpoints::platformName().toUtf8()));

    // A file part only when the file is a regular file (a device or a pipe never ends), opens
    // and is not too large; an attachment the user chose that cannot be sent is reported, the
    // log is left out quietly.
    auto addFile = [&](const char* name, const QString& path, const QString& fileName,
                       bool reportProblem) {
        if (!QFileInfo(path).isFile()) {
            if (reportProblem && QFileInfo::exists(path))
                problem = tr("The file %1 is not a regular file and cannot be sent.").arg(fileName);
            return;
        }
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return;
        // A file of exactly the limit is still accepted. The shift by 20 in the message turns
        // bytes into MB, so 10485760 would read as 10.
        if (file->size() > MaxAttachmentBytes) {
            if (reportProblem)
                problem = tr("The file %1 is larger than %2 MB and cannot be sent.")
                              .arg(fileName)
                              .arg(MaxAttachmentBytes >> 20);
            return;
        }
        QHttpPart part;
        part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name +
                                                     "\"; filename=\"" + quotedParameter(fileName) +
                                                     '"');
        part.setRawHeader("Content-Type", "application/octet-stream");
        // The part reads from the device during the upload and does not own it, so the open file
        // must live as long as the body. Making it a child of the body ensures that; on the early
        // returns above, the unique_ptr closes it instead.
        part.setBodyDevice(file.get());
        file.release()->setParent(body);
        body->append(part);
    };
    if (m_sendLog->isChecked())
        addFile("logFile", m_logsFolder + QLatin1Char('/') + m_logFileName, m_logFileName, false);
    if (!m_addedFile1->text().isEmpty())
        addFile("fJoint1", m_addedFile1->text(), attachmentName(m_addedFile1->text()), true);
    if (!m_addedFile2->text().isEmpty())
        addFile("fJoint2", m_addedFile2->text(), attachmentName(m_addedFile2->text()), true);
    return body;
}

// Validates, builds and posts. Each refusal re-enables OK and keeps the dialog open for
// correction; once the request is posted, OK stays disabled until finishUpload() closes the
// dialog.
void CrashLogUploaderHandler::accept()
{
    if (m_reply)
        return;
    QPushButton* ok = m_buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    if (m_subject->text().isEmpty()) {
        showMessage(QMessageBox::Information, tr("Error"), tr("Please fill subject field."));
        ok->setEnabled(true);
        return;
    }
    if (m_problemText->toPlainText().isEmpty()) {
        showMessage(QMessageBox::Information, tr("Error"), tr("Please fill message field."));
        ok->setEnabled(true);
        return;
    }
    QString problem;
    QHttpMultiPart* body = buildBody(problem);
    if (!problem.isEmpty()) {
        // Deleting the body also closes the attachment files already opened as its children.
        delete body;
        showMessage(QMessageBox::Information, tr("Error"), problem);
        ok->setEnabled(true);
        return;
    }

    QNetworkRequest request(LibraryEndpoints::scriptUrl(LibraryEndpoints::SupportForm,
                                                        QStringLiteral("contactbeta.php")));
    // A stalled transfer is aborted after this time and then arrives as an ordinary network error,
    // so the dialog cannot wait forever.
    request.setTransferTimeout(ReplyTimeoutMs);
    // The header must name the same boundary that separates the parts, or the server cannot split
    // the body.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=") + body->boundary());
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    m_errorShown = false;
    m_reply = m_manager->post(request, body);
    // post() does not take ownership, and the body is read while sending. As a child of the reply
    // it lasts long enough and is freed with it, together with the files.
    body->setParent(m_reply);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &CrashLogUploaderHandler::slotError);
    connect(m_reply, &QNetworkReply::finished, this, &CrashLogUploaderHandler::slotFinished);
}

void CrashLogUploaderHandler::reject()
{
    if (m_reply) {
        // Cancel during the upload stops it: nothing is shown, the dialog closes.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // Must come before abort(), which emits the error and finished signals itself; the slots
        // would otherwise show a network error and close the dialog as accepted.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        emit uploadFinished(false);
    }
    QDialog::reject();
}

// Only reports and remembers the failure. The finished signal still follows, so slotFinished()
// does the cleanup, and the flag stops it from showing a second message.
void CrashLogUploaderHandler::slotError()
{
    showMessage(QMessageBox::Critical, tr("Network problem"),
                tr("Network problem.\nPlease try again later"));
    m_errorShown = true;
}

void CrashLogUploaderHandler::slotFinished()
{
    if (!m_reply)
        return;
    bool delivered = false;
    if (!m_errorShown) {
        // Success is the exact answer "insert"; any other text, even with an extra line break,
        // counts as a failure.
        if (m_reply->readAll() == "insert") {
            delivered = true;
            showMessage(QMessageBox::Information, tr("Information"),
                        tr("Your report has been successfully uploaded."));
        } else {
            showMessage(QMessageBox::Critical, tr("Network problem"),
                        tr("Network problem.\nPlease try again later"));
        }
    }
    finishUpload(delivered);
}

// Closes the dialog after failure as well as success, so its result is Accepted either way and
// only uploadFinished() carries the outcome.
void CrashLogUploaderHandler::finishUpload(bool delivered)
{
    // This runs inside a signal of the reply, so deletion has to wait for the event loop.
    m_reply->deleteLater();
    m_reply = nullptr;
    emit uploadFinished(delivered);
    // The base version is called by name because this class's own accept() would start another
    // upload now that m_reply is null.
    QDialog::accept();
}
