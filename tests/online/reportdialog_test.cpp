// The report dialog against our library server's support form: the parts sent, the answers and
// the checks that keep the dialog open.

#include "libraryserver.h"
#include "online/crashloguploaderhandler.h"
#include "online/libraryendpoints.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// One message the dialog wanted to show, kept so that a test can check its icon, title and text.
struct Shown
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Drives the dialog as a user would, finding its widgets by object name, so renaming a widget in
// the form makes findChild return null here.
class RecordingDialog : public CrashLogUploaderHandler
{
public:
    using CrashLogUploaderHandler::CrashLogUploaderHandler;
    std::vector<Shown> shown;

    void fill(const QString& subject, const QString& message)
    {
        findChild<QLineEdit*>(QStringLiteral("subjectLineEdit"))->setText(subject);
        findChild<QTextEdit*>(QStringLiteral("problemText"))->setPlainText(message);
    }
    // Both fields are always written, so leaving out the second argument clears the second
    // attachment.
    void attach(const QString& first, const QString& second = {})
    {
        findChild<QLineEdit*>(QStringLiteral("addedFile1"))->setText(first);
        findChild<QLineEdit*>(QStringLiteral("addedFile2"))->setText(second);
    }
    // Presses OK and waits for the upload to end.
    bool send()
    {
        // The spy must exist before accept(), or a signal emitted early would be missed.
        QSignalSpy finished(this, &CrashLogUploaderHandler::uploadFinished);
        accept();
        // When a check refuses the input, no upload starts and no signal will come, so return at
        // once instead of waiting out the timeout.
        if (!isUploading())
            return false;
        // True means only that the upload ended within 20 seconds; a failed upload gives true as
        // well, so tests read the outcome from shown.
        return finished.wait(20000);
    }

protected:
    // Records the message in place of a box, so no test has to wait for somebody to close one.
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        shown.push_back({icon, title, text});
    }
};

QStringList partNames(const LibraryServer::Request& request)
{
    QStringList names;
    for (const LibraryServer::Part& part : request.parts)
        names << QString::fromLatin1(part.name);
    return names;
}

// Returns the first part of that name, or null if there is none. The pointer leads into the
// request: with a temporary such as uploads()[0] it is good only until the end of that full
// expression.
const LibraryServer::Part* partNamed(const LibraryServer::Request& request, const char* name)
{
    for (const LibraryServer::Part& part : request.parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

class ReportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QSettings picks its store by these two names, so they are set
        // before the user id is written below.
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Music"));
        QCoreApplication::setApplicationName(QStringLiteral("Plenora Player"));
        ASSERT_TRUE(m_server.listen());
        // Tests that need another address call pointAt() again before they build their dialog.
        pointAt(m_server.baseUrl().toString());
        QSettings().setValue(QStringLiteral("updater/userid"), QStringLiteral("u-42"));
        write(QStringLiteral("currentLog.log"), "log line 1\nlog line 2\n");
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the address would otherwise carry over
        // into later tests.
        qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::SupportForm));
    }

    static void pointAt(const QString& url)
    {
        qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::SupportForm), url.toUtf8());
    }
    // Creates or overwrites a file in the temporary folder that the dialogs get as their log
    // folder, and returns its full path. A failed open is reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Returns a fresh copy on each call, so a result taken before an upload does not grow with it.
    std::vector<LibraryServer::Request> uploads() const
    {
        return m_server.requestsTo(QStringLiteral("/contactbeta.php"));
    }

    QTemporaryDir m_dir;
    LibraryServer m_server;
};

TEST_F(ReportDialogTest, BugReportSendsEveryPartInOrder)
{
    // On Linux a backslash is an ordinary character, so this whole string is one file name inside
    // the temporary folder. The name sent must shrink from C:\Users\jo\song "live".kvx to song
    // "live".kvx before the quotes are escaped.
    const QString attached = write(QStringLiteral("C:\\Users\\jo\\song \"live\".kvx"), "score");
    const QString second = write(QStringLiteral("notes.txt"), "n");
    RecordingDialog dialog(QStringLiteral("currentLog.log"), CrashLogUploaderHandler::Bug,
                           m_dir.path());
    dialog.fill(QStringLiteral("Stops at bar 3"), QStringLiteral("Play, then\nstop."));
    dialog.attach(attached, second);
    ASSERT_TRUE(dialog.send());

    ASSERT_EQ(uploads().size(), 1u);
    // Kept as a local copy so that the part pointers taken below stay valid.
    const LibraryServer::Request request = uploads()[0];
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // Comparing whole lists fixes the order and also fails on an extra or repeated part; the
    // contents are checked by name afterwards.
    EXPECT_EQ(partNames(request), (QStringList{"lng", "tag", "topic", "message", "userid", "build",
                                               "beta", "os", "logFile", "fJoint1", "fJoint2"}));
    const std::pair<const char*, QByteArray> values[] = {{"lng", "eng"},
                                                         {"tag", "bug"},
                                                         {"topic", "Stops at bar 3"},
                                                         {"message", "Play, then\nstop."},
                                                         {"userid", "u-42"},
                                                         {"build", "11205"},
                                                         {"beta", "false"},
                                                         {"os", "linux"},
                                                         {"logFile", "log line 1\nlog line 2\n"},
                                                         {"fJoint1", "score"},
                                                         {"fJoint2", "n"}};
    for (const auto& [name, value] : values) {
        const LibraryServer::Part* part = partNamed(request, name);
        // Stops here on a missing part, since the next line dereferences the pointer.
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->data, value) << name;
    }
    EXPECT_EQ(partNamed(request, "logFile")->fileName, "currentLog.log");
    // Only the last component of a path typed with backslashes; its quote is escaped.
    EXPECT_EQ(partNamed(request, "fJoint1")->fileName, "song %22live%22.kvx");
    EXPECT_EQ(partNamed(request, "fJoint2")->fileName, "notes.txt");

    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialog.shown[0].text, QStringLiteral("Your report has been successfully uploaded."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ReportDialogTest, ModesTagTheReportAndAnIdeaSendsNoLog)
{
    const struct
    {
        int mode;
        const char* tag;
        bool log;
    } cases[] = {{CrashLogUploaderHandler::Crash, "crash", true},
                 {CrashLogUploaderHandler::Idea, "request", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The server outlives each round, so without this the second round would find two uploads
        // instead of one.
        m_server.clearRequests();
        RecordingDialog dialog(QStringLiteral("currentLog.log"), c.mode, m_dir.path());
        EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("sendLogCheckBox"))->isChecked(),
                  c.log);
        // The preview holds the log in both modes; for an idea only the box is unchecked, and that
        // goes with the logFile part being left out.
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("logPreview"))->toPlainText(),
                  QStringLiteral("log line 1\nlog line 2\n"));
        dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
        ASSERT_TRUE(dialog.send());
        ASSERT_EQ(uploads().size(), 1u);
        EXPECT_EQ(partNamed(uploads()[0], "tag")->data, c.tag);
        EXPECT_EQ(partNamed(uploads()[0], "logFile") != nullptr, c.log);
    }
}

TEST_F(ReportDialogTest, PackedLogIsShownUnpackedAndSentAsStored)
{
    const QByteArray text = "packed log text\n";
    // qCompress() puts the unpacked length in front of the zlib data. The upload must carry
    // exactly these bytes, while the preview shows the text they unpack to.
    const QByteArray packed = qCompress(text);
    write(QStringLiteral("previous.LgZ"), packed);
    RecordingDialog dialog(QStringLiteral("previous.LgZ"), CrashLogUploaderHandler::Crash,
                           m_dir.path());
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("logPreview"))->toPlainText(),
              QString::fromLatin1(text));
    dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
    ASSERT_TRUE(dialog.send());
    EXPECT_EQ(partNamed(uploads().at(0), "logFile")->data, packed);
}

TEST_F(ReportDialogTest, AnswersOtherThanInsertAndRefusedConnectionsShowTheNetworkProblem)
{
    const QString problem = QStringLiteral("Network problem.\nPlease try again later");
    // The first answer differs from the accepted word only by a trailing newline, so the
    // comparison must be exact and not trimmed.
    for (const QByteArray& answer : {QByteArray("insert\n"), QByteArray(""), QByteArray("error")}) {
        SCOPED_TRACE(answer.constData());
        m_server.setContactAnswer(answer);
        RecordingDialog dialog(QStringLiteral("currentLog.log"), 1, m_dir.path());
        dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
        ASSERT_TRUE(dialog.send());
        ASSERT_EQ(dialog.shown.size(), 1u);
        EXPECT_EQ(dialog.shown[0].icon, QMessageBox::Critical);
        EXPECT_EQ(dialog.shown[0].text, problem);
        // The dialog closes as accepted even though the upload failed; only the message tells the
        // user.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    // Listening briefly yields a port that was free, and closing it again makes connections to it
    // be refused. The port is read before close(), because serverPort() returns 0 once the server
    // no longer listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    RecordingDialog dialog(QStringLiteral("currentLog.log"), 1, m_dir.path());
    dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
    ASSERT_TRUE(dialog.send());
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, QStringLiteral("Network problem"));
    EXPECT_EQ(dialog.shown[0].text, problem);
}

TEST_F(ReportDialogTest, MissingTextsAndOversizedFilesKeepTheDialogOpen)
{
    const QString big = write(QStringLiteral("big.bin"), "");
    // Grows the empty file to one byte over the limit without writing its contents, so the
    // smallest refused size is tested.
    QFile::resize(big, CrashLogUploaderHandler::MaxAttachmentBytes + 1);
    const struct
    {
        const char* subject;
        const char* message;
        QString attachment;
        const char* box;
    } cases[] = {
        {"", "m", {}, "Please fill subject field."},
        {"s", "", {}, "Please fill message field."},
        {"s", "m", big, "The file big.bin is larger than 10 MB and cannot be sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        RecordingDialog dialog(QStringLiteral("currentLog.log"), 1, m_dir.path());
        // The dialog has to be visible first, or the later check that it stayed open could not
        // hold.
        dialog.show();
        dialog.fill(QString::fromLatin1(c.subject), QString::fromLatin1(c.message));
        dialog.attach(c.attachment);
        EXPECT_FALSE(dialog.send());
        ASSERT_EQ(dialog.shown.size(), 1u);
        EXPECT_EQ(dialog.shown[0].text, QString::fromLatin1(c.box));
        EXPECT_TRUE(dialog.isVisible());
        // OK must remain usable so that the user can correct the input and try again.
        EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                        ->button(QDialogButtonBox::Ok)
                        ->isEnabled());
    }
    // Runs the event loop for a moment so that an upload started by mistake would reach the server
    // before the check.
    QTest::qWait(50);
    EXPECT_TRUE(uploads().empty());
}

TEST_F(ReportDialogTest, AttachmentsArriveAsTheirBytesWhateverTheyHold)
{
    // A file that holds a boundary and a forged field: a fixed boundary would let it add parts.
    const QByteArray forged = "x\r\n-----------------------------168072824752491622650073\r\n"
                              "Content-Disposition: form-data; name=\"userid\"\r\n\r\nforged\r\n"
                              "--boundary_.oOo._\r\nContent-Disposition: form-data; "
                              "name=\"userid\"\r\n\r\nforged too\r\n";
    const QString path = write(QStringLiteral("forged.txt"), forged);
    // The same report is sent twice so that the boundaries, which are part of the Content-Type
    // header, can be compared.
    for (int upload = 0; upload < 2; ++upload) {
        RecordingDialog dialog(QStringLiteral("currentLog.log"), CrashLogUploaderHandler::Bug,
                               m_dir.path());
        dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
        dialog.attach(path);
        ASSERT_TRUE(dialog.send());
    }
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_NE(uploads()[0].header("Content-Type"), uploads()[1].header("Content-Type"))
        << "a new boundary for every upload";
    for (const LibraryServer::Request& request : uploads()) {
        // If the file's contents were taken as parts, userid would appear more than once.
        EXPECT_EQ(partNames(request).count(QStringLiteral("userid")), 1);
        EXPECT_EQ(partNamed(request, "userid")->data, "u-42");
        EXPECT_EQ(partNamed(request, "fJoint1")->data, forged);
    }
}

TEST_F(ReportDialogTest, OnlyRegularFilesAreAttached)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // Reading /dev/zero never ends and its reported size is 0, so a size limit alone would not
    // stop it. The folder covers a path that exists but is no file.
    const struct
    {
        QString attachment;
        const char* box;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "The file zero is not a regular file and cannot be sent."},
        {m_dir.filePath(QStringLiteral("folder")),
         "The file folder is not a regular file and cannot be sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        RecordingDialog dialog(QStringLiteral("currentLog.log"), 1, m_dir.path());
        dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
        dialog.attach(c.attachment);
        EXPECT_FALSE(dialog.send());
        ASSERT_EQ(dialog.shown.size(), 1u);
        EXPECT_EQ(dialog.shown[0].text, QString::fromLatin1(c.box));
    }
    EXPECT_TRUE(uploads().empty());
}

TEST_F(ReportDialogTest, CancelEndsAStalledUpload)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    // The connection is never taken from the queue or answered, so the upload stays pending until
    // it is cancelled.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    pointAt(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    RecordingDialog dialog(QStringLiteral("currentLog.log"), CrashLogUploaderHandler::Bug,
                           m_dir.path());
    dialog.show();
    dialog.fill(QStringLiteral("s"), QStringLiteral("m"));
    QSignalSpy finished(&dialog, &CrashLogUploaderHandler::uploadFinished);
    // Called directly because send() would wait up to 20 seconds for an end that only the Cancel
    // click brings.
    dialog.accept();
    ASSERT_TRUE(dialog.isUploading());
    // Cancelling only after the connection has arrived makes sure that an upload under way is
    // ended, not one that has yet to connect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    ASSERT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isEnabled());
    buttons->button(QDialogButtonBox::Cancel)->click();
    // No event loop runs between the click and these checks, so the upload must have ended, with
    // its one signal, by the time click() returns.
    EXPECT_FALSE(dialog.isUploading());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    // Leaves time for a late network error to surface, which would add a message to shown.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.shown.empty()) << "a cancelled upload shows no message";
}

} // namespace
