// Shows the main window once on a real X server (run under xvfb-run) and writes its picture to
// the file named by PLENORA_SCREENSHOT, for a person to look at.
#include "app/appmessages.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/korvalinwindowform.h"
#include "filesystem/memorystream.h"
#include "isolatedenvironment.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "playback/barsbag.h"
#include "playback/barsbagbody.h"
#include "playback/tracksbag.h"
#include "playback/trackscontroler.h"
#include "playback/transportfeature.h"
#include "support/webenginesandbox.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabwidget.h"
#include "windowpictures.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

TEST(WindowScreenshotTest, ShownWindowIsDrawn)
{
    const QString output = qEnvironmentVariable("PLENORA_SCREENSHOT");
    ASSERT_FALSE(output.isEmpty());

    auto window = makeStartedWindow();
    window->move(20, 20);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(200);

    // As the program starts: the library page, no document.
    const QImage start = windowPicture(*window);
    ASSERT_FALSE(start.isNull());
    QString startOutput = output;
    startOutput.replace(QLatin1String(".png"), QLatin1String("-start.png"));
    ASSERT_TRUE(start.save(startOutput));
    EXPECT_GT(colourCount(start), 3);

    // Two example scores open, the second one modified.
    kv::registerScoreImporters();
    Document* first = loadExample(QStringLiteral("ember-road.kvx"));
    Document* second = loadExample(QStringLiteral("harbour-lights.kvx"), true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    window->addDocumentView(first, nullptr);
    window->addDocumentView(second, nullptr);
    ASSERT_EQ(window->documentViewCount(), 2);
    QTest::qWait(200);
    const QImage documents = windowPicture(*window);
    ASSERT_FALSE(documents.isNull());
    EXPECT_GE(documents.width(), 900);
    ASSERT_TRUE(documents.save(output));
    // The dark top bar, the grey frame, the white page and the bars: many colours.
    EXPECT_GT(colourCount(documents), 4);
}

// A picture beside the main one: mainwindow-<suffix>.png.
QString siblingOutput(const QString& suffix)
{
    QString path = qEnvironmentVariable("PLENORA_SCREENSHOT");
    path.replace(QLatin1String(".png"), QLatin1Char('-') + suffix + QLatin1String(".png"));
    return path;
}

QImage settledPicture(KorvalinWindow& window)
{
    QTest::qWait(150);
    return windowPicture(window);
}

TEST(WindowScreenshotTest, EachExampleTabAndEachDisplayMode)
{
    ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT").isEmpty());
    auto window = makeStartedWindow();
    window->move(20, 20);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    kv::registerScoreImporters();
    const QStringList examples = {QStringLiteral("ember-road"), QStringLiteral("harbour-lights"),
                                  QStringLiteral("backbeat-groove"),
                                  QStringLiteral("study-in-a-minor")};
    for (const QString& example : examples) {
        Document* document = loadExample(example + QStringLiteral(".kvx"));
        ASSERT_NE(document, nullptr) << example.toStdString();
        window->addDocumentView(document, nullptr);
    }
    ASSERT_EQ(window->documentViewCount(), int(examples.size()));

    for (int tab = 0; tab < examples.size(); ++tab) {
        SCOPED_TRACE(examples[tab].toStdString());
        window->tabWidget()->setCurrentIndex(tab);
        ASSERT_EQ(window->activeDocumentView(), window->documentView(tab));
        const QImage image = settledPicture(*window);
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(siblingOutput(examples[tab])));
        EXPECT_GT(colourCount(image), 4);
    }

    // The first example in every display mode.
    window->tabWidget()->setCurrentIndex(0);
    DocumentView* view = window->activeDocumentView();
    struct Mode
    {
        const char* name;
        void (DocumentView::*slot)();
        int mode;
        int columns; // -1: the renderer keeps what it had
    };
    const Mode modes[] = {
        {"page", &DocumentView::setPageMode, PageDisplay, 1},
        {"page-two-columns", &DocumentView::setPageModeTwoByColumn, PageDisplay, 2},
        {"parchment", &DocumentView::setParchmentMode, ParchmentDisplay, -1},
        {"horizontal-screen", &DocumentView::setHorizontalScreenMode, HorizontalScreenDisplay, -1},
        {"vertical-screen", &DocumentView::setVerticalScreenMode, VerticalScreenDisplay, -1},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        (view->*mode.slot)();
        EXPECT_EQ(view->displayMode(), mode.mode);
        if (mode.columns > 0) {
            EXPECT_EQ(view->pageColumnCount(), mode.columns);
        }
        const QImage image = settledPicture(*window);
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(siblingOutput(examples[0] + QLatin1Char('-') + mode.name)));
        EXPECT_GT(colourCount(image), 4);
    }
}

// Installed on the application: notes when the first paint of a score view ends after its clock
// was started.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !clock.isValid() || paintedAfterMs >= 0 ||
            !watched->inherits("KVRenderer"))
            return false;
        // The paint runs here, so the time taken includes it.
        watched->event(event);
        paintedAfterMs = clock.elapsed();
        return true;
    }
    QElapsedTimer clock;
    qint64 paintedAfterMs = -1;
};

// The test program's presenter: scripted, and when it answers an open-file dialog it starts the
// clock of the paint watch it is given.
class WatchedMessages : public ScriptedMessagePresenter
{
public:
    QString presentOpenFileDialog(const FileDialog& dialog) override
    {
        if (watch)
            watch->clock.start();
        return ScriptedMessagePresenter::presentOpenFileDialog(dialog);
    }

    PaintWatch* watch = nullptr;
};

// A started window, 1000 x 700, shown and active, with the score importers registered; null
// when it did not become active.
std::unique_ptr<KorvalinWindow> activeStartedWindow()
{
    kv::registerScoreImporters();
    auto window = makeStartedWindow();
    window->move(20, 20);
    window->resize(1000, 700);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get()) ? std::move(window) : nullptr;
}

TEST(WindowScreenshotTest, OpenCommandAndDropOpenScoresInTabs)
{
    ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT").isEmpty());
    auto window = activeStartedWindow();
    ASSERT_TRUE(window);

    // Ctrl+O; the dialog answers with the example's path.
    const QString example = qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                            QStringLiteral("/src/resources/examples/harbour-lights.kvx");
    PaintWatch watch;
    WatchedMessages& answer = freshAppMessages<WatchedMessages>();
    answer.enqueueFileName(example);
    answer.watch = &watch;
    const auto unwatch = qScopeGuard([&answer] { answer.watch = nullptr; });
    qApp->installEventFilter(&watch);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(answer.fileDialogs().size(), 1) << "Ctrl+O did not reach the open command";
    ASSERT_EQ(window->documentViewCount(), 1);
    for (int i = 0; i < 100 && watch.paintedAfterMs < 0; ++i)
        QTest::qWait(10);
    qApp->removeEventFilter(&watch);
    std::printf("open command to first painted page: %lld ms\n",
                static_cast<long long>(watch.paintedAfterMs));
    EXPECT_EQ(window->tabWidget()->tabText(0), QStringLiteral("harbour-lights.kvx"));
    const QImage openedPicture = settledPicture(*window);
    ASSERT_TRUE(openedPicture.save(siblingOutput(QStringLiteral("open-command"))));
    EXPECT_GT(colourCount(openedPicture), 4);

    // A MusicXML file of the corpus dropped on the window.
    const QString corpus = qEnvironmentVariable("PLENORA_CORPUS_DIR") +
                           QStringLiteral("/musicxml-testsuite/71e-TabStaves.xml");
    if (!QFileInfo::exists(corpus))
        GTEST_SKIP() << "no corpus beside the project";
    window->handleDroppedUrls({QUrl::fromLocalFile(corpus)});
    // The file puts two notes of one chord on the same string: those it cannot keep are
    // reported in a warning, and the score still opens.
    for (const auto& box : answer.shown()) {
        if (box.title == QStringLiteral("Load Warning") && box.text.contains("were left out"))
            continue;
        ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
    }
    ASSERT_EQ(window->documentViewCount(), 2);
    EXPECT_EQ(window->tabWidget()->tabText(1), QStringLiteral("71e-TabStaves.xml"));
    EXPECT_EQ(window->activeDocumentView(), window->documentView(1));
    const QImage droppedPicture = settledPicture(*window);
    ASSERT_TRUE(droppedPicture.save(siblingOutput(QStringLiteral("dropped-musicxml"))));
    EXPECT_GT(colourCount(droppedPicture), 4);
}

// The part of the window's picture that shows `widget`.
QImage pictureOf(KorvalinWindow& window, QWidget& widget)
{
    const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return settledPicture(window).copy(area);
}

// With a score opened by the open command, the transport bar shows its controls inside the bar;
// Space plays and pauses; the loop button switches a running loop off, then asks with the loop
// dialog. Pictures: the bar at rest and playing, and the dialog.
TEST(WindowScreenshotTest, TransportBarAndLoopDialog)
{
    ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT").isEmpty());
    auto window = activeStartedWindow();
    ASSERT_TRUE(window);

    ScriptedMessagePresenter& answer = freshAppMessages();
    answer.enqueueFileName(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                           QStringLiteral("/src/resources/examples/ember-road.kvx"));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(window->documentViewCount(), 1);
    QTest::qWait(300);

    QWidget* bar = window->transportBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect inside = bar->rect();
    for (const char* name : {"transport", "metronome", "countdown", "relativeTempo", "zoom",
                             "displaymode", "multitrack"}) {
        SCOPED_TRACE(name);
        const QWidget* control = bar->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(inside.contains(control->geometry()));
    }
    const QWidget* frame = bar->findChild<QWidget*>("transport", Qt::FindDirectChildrenOnly);
    EXPECT_EQ(frame->findChildren<QToolButton*>().size(), 6);
    const QImage rest = pictureOf(*window, *bar);
    ASSERT_TRUE(rest.save(siblingOutput(QStringLiteral("transportbar-rest"))));
    EXPECT_GT(colourCount(rest), 4);

    Ui::KorvalinWindow& ui = *window->ui();
    ASSERT_TRUE(ui.actionSoundPlay->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_TRUE(ui.actionSoundPlay->isChecked()) << "Space did not start playback";
    const QImage playing = pictureOf(*window, *bar);
    ASSERT_TRUE(playing.save(siblingOutput(QStringLiteral("transportbar-playing"))));
    EXPECT_NE(playing, rest);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_FALSE(ui.actionSoundPlay->isChecked()) << "Space did not pause";

    TransportFeature* transport = window->feature<TransportFeature>();
    ASSERT_NE(transport, nullptr);
    QToolButton* loop = transport->loopButton();
    ASSERT_NE(loop, nullptr);
    ASSERT_TRUE(ui.actionSoundRepeat->isChecked());
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_FALSE(ui.actionSoundRepeat->isChecked());

    // The second press asks; the dialog is pictured and cancelled from inside its modal loop.
    bool seen = false;
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->objectName() == QLatin1String("LoopDialog");
        const QImage picture = dialog->screen()->grabWindow(dialog->winId()).toImage();
        EXPECT_TRUE(picture.save(siblingOutput(QStringLiteral("loopdialog"))));
        EXPECT_GT(colourCount(picture), 3);
        dialog->reject();
    });
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_TRUE(seen) << "the loop button did not open the loop dialog";
    EXPECT_FALSE(ui.actionSoundRepeat->isChecked());
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    WatchedMessages messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(WindowScreenshotTest, TracksPanelUnderAnExampleScore)
{
    ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT").isEmpty());
    auto window = makeShownWindow();
    ASSERT_TRUE(window);

    kv::registerScoreImporters();
    // Three tracks; then one track with sections.
    for (const char* example : {"ember-road", "harbour-lights"}) {
        Document* document = loadExample(QLatin1String(example) + QStringLiteral(".kvx"));
        ASSERT_NE(document, nullptr);
        window->addDocumentView(document, nullptr);
        TracksControler* tracks = window->tracksControler();
        ASSERT_TRUE(tracks->isVisible());
        const int rows = tracks->visibleTrackCount();
        EXPECT_EQ(rows, document->score()->trackCount()) << example;
        EXPECT_EQ(tracks->tracksBag()->rows().size(), document->score()->trackCount());
        QTest::qWait(150);
        QWidget* panel = tracks->mainWidget();
        EXPECT_EQ(panel->height(), 21 * rows + 56);
        EXPECT_GT(tracks->barsBag()->grid()->cells().size(), 0);

        const QString name = QStringLiteral("trackspanel-") + QLatin1String(example);
        const QImage image = panel->grab().toImage();
        ASSERT_TRUE(image.save(siblingOutput(name)));
        EXPECT_GT(colourCount(image), 4);
        ASSERT_TRUE(settledPicture(*window).save(siblingOutput(name + QStringLiteral("-window"))));
    }
}
