/*
 * Checks how a document names itself, writes its temporary copy, proposes a name for saving and
 * takes over the default style, all against the one application object that main builds. Most
 * tests start from loadedView, which builds a small score, loads it as a document of that
 * application and hands it to a view; they then work on the document through the view. The fixture
 * clears the settings and asks for a fresh message presenter before each test, so dialogs and
 * messages can be scripted and counted. The order in main matters, because the application needs
 * its environment and presenter in place first.
 */
#include "app/appmessages.h"
#include "document/document.h"

#include "app/isolatedenvironment.h"
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"
#include "loadeddocument.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "support/scorebuilder.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An unreadable file and an empty one both give an empty array, so a caller has to check for
// emptiness before it trusts the bytes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loaded two-track document of the application shown by a view.
std::unique_ptr<DocumentView> loadedView()
{
    // The title set here comes back in SaveAsAsksButWritesNothing as the proposed file name,
    // "Night Drive.kvx".
    auto score = testsupport::ScoreBuilder()
                     .bars(2)
                     .property(kv::ScoreProperty::Title, "Night Drive")
                     .track("e-gtr6", "Lead")
                     .fill(0, 1, "2@1:0 2@2:3")
                     .track("e-bass4", "Bass")
                     .fill(0, 1, "1@3:0")
                     .build();
    auto document = testsupport::loadedDocument(*score, Korvalin::instance());
    if (!document)
        return nullptr;
    // The view takes over the document, so the tests keep bare pointers to it that are good only
    // while the view lives.
    return std::make_unique<DocumentView>(document.release(), nullptr);
}

class DocumentSaveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { kv::registerScoreImporters(); }
    // Runs before each test, so a value one test leaves in the settings cannot decide the outcome
    // of the next.
    void SetUp() override { QSettings().clear(); }

    // gtest builds a new fixture object for each test, so this initializer also runs once per
    // test.
    ScriptedMessagePresenter& presenter = freshAppMessages();
};

TEST_F(DocumentSaveTest, TemporaryCopyIsACompleteContainer)
{
    auto view = loadedView();
    ASSERT_TRUE(view);
    Document* document = view->document();
    // Both names differ from the temporary name given below, so a copy that failed to put them
    // back would show in the checks after it.
    document->setFullFileName("/scores/night.musicxml");
    document->setOriginalPath("Night Drive");
    document->setTmpFileName("night-copy.kvx");
    document->setPreferredTrackCount(2);
    // Track 1's group is hidden, the zoom index is 6 and the mode is vertical; a new view would
    // have a visible group, index 4 and pages. A copy that lost its view entries therefore fails
    // the checks at the end.
    document->score()->views().view(0)->trackViewGroup(1)->setVisible(false);
    view->zoomFactorIndexChanged(6);
    view->setVerticalScreenMode();
    QSignalSpy saved(document, &Document::documentSaved);

    document->createTmpFile();

    // The names come back and the signals stayed blocked.
    EXPECT_EQ(document->fullFileName(), "/scores/night.musicxml");
    EXPECT_EQ(document->originalPath(), "Night Drive");
    EXPECT_EQ(saved.count(), 0);

    const QString path = Korvalin::instance()->tempPath() + "/night-copy.kvx";
    const QByteArray bytes = readFile(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    filesystem::MemoryStream stream(bytes, false);
    auto copy = std::make_unique<Document>(Korvalin::instance());
    ASSERT_TRUE(copy->load(&stream));
    EXPECT_EQ(copy->preferredTrackCount(), 2);
    EXPECT_EQ(kv::dumpScore(*copy->score()), kv::dumpScore(*document->score()));
    // Loading the bytes restores the score; zoom, mode and visibility can be compared once a view
    // is attached to the copy.
    DocumentView copyView(copy.release(), nullptr);
    EXPECT_EQ(copyView.zoomFactorIndex(), 6);
    EXPECT_EQ(copyView.displayMode(), DocumentView::VerticalScreenMode);
    EXPECT_FALSE(copyView.document()->score()->views().view(0)->trackViewGroup(1)->isVisible());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(DocumentSaveTest, TemporaryCopyNeedsAName)
{
    auto view = loadedView();
    ASSERT_TRUE(view);
    const QDir folder(Korvalin::instance()->tempPath());
    // The folder belongs to the application and may hold files of other tests, so the listing is
    // compared with an earlier one and not expected to be empty.
    const QStringList before = folder.entryList(QDir::Files);
    view->document()->createTmpFile();
    EXPECT_EQ(folder.entryList(QDir::Files), before);

    // A name too short to carry an extension fails quietly and writes nothing.
    view->document()->setTmpFileName("a");
    view->document()->createTmpFile();
    EXPECT_EQ(folder.entryList(QDir::Files), before);

    // A stored name that is a path stays out of the folder's parent.
    const QDir parent(folder.absoluteFilePath(".."));
    const QStringList parentBefore = parent.entryList(QDir::Files);
    // The names climb out of the folder, point into a subfolder and name a directory itself.
    for (const char* name : {"../escape.kvx", "sub/dir.kvx", ".."}) {
        view->document()->setTmpFileName(name);
        view->document()->createTmpFile();
    }
    EXPECT_EQ(folder.entryList(QDir::Files), before);
    EXPECT_EQ(parent.entryList(QDir::Files), parentBefore);
}

TEST_F(DocumentSaveTest, SaveAsAsksButWritesNothing)
{
    auto view = loadedView();
    ASSERT_TRUE(view);
    Document* document = view->document();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    KorvalinWindow::setOpenSaveDirectory(folder.path());

    // Cancelled: nothing changes.
    EXPECT_FALSE(document->saveAs());
    // No file name was queued, so the scripted dialog counted as cancelled, yet it was still
    // recorded with what it was asked to show.
    ASSERT_EQ(presenter.fileDialogs().size(), 1);
    const MessagePresenter::FileDialog& dialog = presenter.fileDialogs().first();
    EXPECT_EQ(dialog.caption, "Save File");
    EXPECT_EQ(dialog.filter, "Korvalin File (*.kvx)");
    EXPECT_EQ(dialog.directory, folder.path() + "/Night Drive.kvx");
    EXPECT_EQ(KorvalinWindow::openSaveDirectory(), folder.path());

    // Chosen: only the open/save folder follows the choice.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    presenter.enqueueFileName(other.filePath("copy"));
    QSignalSpy saved(document, &Document::documentSaved);
    EXPECT_FALSE(document->saveAs());
    EXPECT_EQ(KorvalinWindow::openSaveDirectory(), other.path());
    EXPECT_TRUE(QDir(other.path()).isEmpty());
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(DocumentSaveTest, ProposedSaveNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The rows show which name wins. An opened file keeps its own name: the endings .kvx and .TXT
    // are replaced, while another stays in front, so song.gp5 becomes song.gp5.kvx. Without a file
    // name the title is used, less characters such as / : * and ?, and with neither the name is
    // "untitled". A document from a template takes its title although it has a file name. A
    // directory that does not exist gives way to the documents folder.
    const struct
    {
        const char* fileName;
        const char* title;
        int origin;
        const char* directory; // null: the temporary folder
        QString expected;
    } cases[] = {
        {"song.kvx", "Title", Document::OpenedFile, nullptr, folder.path() + "/song.kvx"},
        {"Song.TXT", "", Document::OpenedFile, nullptr, folder.path() + "/Song.kvx"},
        {"song.gp5", "", Document::OpenedFile, nullptr, folder.path() + "/song.gp5.kvx"},
        {"", "A/B:C*D?\"E<F>G|H\\I", Document::LibraryScore, nullptr,
         folder.path() + "/ABCDEFGHI.kvx"},
        {"", "", Document::LibraryScore, nullptr, folder.path() + "/untitled.kvx"},
        {"x.kvt", "From Template", Document::FromTemplate, nullptr,
         folder.path() + "/From Template.kvx"},
        {"song.kvx", "", Document::OpenedFile, "/no/such/folder", documents + "/song.kvx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Document document(Korvalin::instance());
        // This comes before the setters because it puts a new score and a new name in place; a
        // title or file name set earlier would be lost.
        document.newDocument();
        document.score()->setProperty(kv::ScoreProperty::Title, c.title);
        document.setFullFileName(c.fileName);
        document.setOrigin(c.origin);
        EXPECT_EQ(defaultSaveFileName(document, "kvx", c.directory ? c.directory : folder.path()),
                  c.expected);
    }
}

TEST_F(DocumentSaveTest, NewDocumentsAreNumbered)
{
    Document first;
    Document second;
    ASSERT_TRUE(first.newDocument());
    ASSERT_TRUE(second.newDocument());
    // "No Name " is eight characters long, so the rest is the number. The count runs on through
    // the whole process, so the test reads where it stands instead of expecting 1.
    const int n = first.fileName().mid(8).toInt();
    EXPECT_EQ(first.fileName(), QString("No Name %1").arg(n));
    EXPECT_EQ(second.fileName(), QString("No Name %1").arg(n + 1));
    EXPECT_EQ(first.origin(), Document::NewEmpty);
    ASSERT_NE(first.score(), nullptr);
    ASSERT_NE(first.conductor(), nullptr);
    EXPECT_FALSE(first.isNativeFile());

    // A second call replaces the score and conductor.
    ASSERT_TRUE(first.newDocument());
    EXPECT_EQ(first.fileName(), QString("No Name %1").arg(n + 2));
    EXPECT_NE(first.score(), nullptr);
}

TEST_F(DocumentSaveTest, DefaultStyleReachesEveryView)
{
    auto view = loadedView();
    ASSERT_TRUE(view);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stylePath = folder.filePath("mine.kvs");
    QFile style(stylePath);
    ASSERT_TRUE(style.open(QIODevice::WriteOnly));
    // A style file is a heading line followed by lines of key=value; 9 is the value looked for in
    // the view below.
    style.write("Korvalin StyleSheet\nGlobal/spaceSizePixel=9\n");
    style.close();

    // Two steps are needed: the application holds the path, and the document then applies the
    // style found there to its views.
    Korvalin::instance()->setDefaultStyle(stylePath);
    view->document()->applyDefaultStyleToViews();
    EXPECT_EQ(view->stylesheet().intValue("Global/spaceSizePixel"), 9);

    // A style that cannot be read leaves the view's stylesheet alone.
    Korvalin::instance()->setDefaultStyle(folder.filePath("missing.kvs"));
    view->document()->applyDefaultStyleToViews();
    EXPECT_EQ(view->stylesheet().intValue("Global/spaceSizePixel"), 9);
}

} // namespace

int main(int argc, char** argv)
{
    // Chromium, on which Qt WebEngine is built, refuses to start as root with its sandbox on, so
    // this is settled before the application exists.
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    // Declared before the application, which is given a reference to it, and so destroyed after
    // it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // By default Qt quits the application when its last visible window closes, which a test that
    // destroys a view could bring about.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
