/*
 * Checks how a document view sets up, shows, stores and restores the views of a score, and how it
 * follows the cursor and playback. Most tests write a small score into a native container in
 * memory, with or without part, layout and stylesheet entries, load it and attach a view, then
 * compare what the view, its renderer and the score's view collection report. In that collection
 * view 0 is the full score and view i shows track i - 1, which many expected values rest on. Large
 * scores are laid out in slices between events, so those tests serve the event loop themselves.
 */
#include "document/documentview.h"

#include "audio/audiolayer.h"
#include "document/binarystylesheetentry.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/layoutconfigurationentry.h"
#include "document/partconfigurationentry.h"
#include "document/playbackstatusdisplay.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/mastertrack.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "loadeddocument.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/layoutreport.h"
#include "support/generatedscore.h"
#include "support/messagehost.h"
#include "support/playinghost.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"
#include "widgets/customscrollbar.h"
#include "wyn/conductor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Guitar, piano and bass over two bars.
std::unique_ptr<kv::Score> threeTrackScore()
{
    // The piano stands between two stringed tracks, so the group types read 3, 1, 3 and a mix-up
    // of neighbouring tracks shows.
    return testsupport::ScoreBuilder()
        .bars(2)
        .track("e-gtr6", "Lead")
        .fill(0, 1, "2@1:0 2@2:3")
        .track("piano", "Keys")
        .fill(0, 1, "1@60")
        .track("e-bass4", "Bass")
        .fill(0, 1, "1@3:0")
        .build();
}

using EntryWriter = std::function<void(filesystem::FileSystem&)>;

// The score as a native container with "misc.xml" and whatever `extra` writes.
QByteArray container(const kv::Score& score, const EntryWriter& extra = {})
{
    // With the default argument the container has no part, layout or stylesheet entry, which is
    // how the tests get a view with its default settings.
    return testsupport::nativeContainer(score, "<MISC/>", extra);
}

// A fatal gtest assertion only leaves the function it stands in, and needs that function to return
// void. If the entry cannot be opened, the calling test is marked as failed but goes on with a
// container that lacks it.
void writeLayout(filesystem::FileSystem& files, const LayoutConfiguration& layout)
{
    filesystem::FileHandle* handle = nullptr;
    ASSERT_TRUE(files.open(LayoutConfigurationEntry::Path, &handle, filesystem::FileSystem::Write));
    LayoutConfigurationEntry::write(*handle, layout);
    files.close(handle);
}

void writeParts(filesystem::FileSystem& files, const PartConfiguration& parts)
{
    filesystem::FileHandle* handle = nullptr;
    ASSERT_TRUE(files.open(PartConfigurationEntry::Path, &handle, filesystem::FileSystem::Write));
    PartConfigurationEntry::write(*handle, parts);
    files.close(handle);
}

// Serves the events of the event loop until done() holds, for two minutes at most (a loaded
// machine runs a debug build slowly); whether it holds.
bool serveEventsUntil(const std::function<bool()>& done)
{
    // The condition is tested before the clock, so one that already holds gives true without
    // serving an event, and false means that it did not hold when the time was up.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120000)
            return false;
        // The limit of 20 ms brings control back to done() even when events keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DocumentViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { kv::registerScoreImporters(); }

    // A document loaded from bytes, made with `host`; null when loading failed.
    std::unique_ptr<Document> load(const QByteArray& bytes, DocumentHost* host = nullptr)
    {
        return testsupport::loadedDocument(bytes, host);
    }

    // Null means that the bytes could not be loaded, so callers assert on the result first. The
    // host is passed as a bare pointer, and the tests declare it before the view so that it
    // outlives both view and document.
    std::unique_ptr<DocumentView> viewOf(const QByteArray& bytes, DocumentHost* host = nullptr)
    {
        std::unique_ptr<Document> document = load(bytes, host);
        if (!document)
            return nullptr;
        return std::make_unique<DocumentView>(document.release(), nullptr);
    }
};

TEST_F(DocumentViewTest, CreatesFullScoreAndOneViewPerTrack)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    const kv::ScoreViewCollection& views = view->document()->score()->views();
    // Three tracks give four views, the full score first. This is an assertion because the loop
    // below indexes the views up to 3.
    ASSERT_EQ(views.count(), 4);
    const char* names[] = {"Full score", "Lead", "Keys", "Bass"};
    const int groupTypes[] = {3, 1, 3}; // stringed tracks show notation and tablature
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const kv::ScoreView* scoreView = views.view(i);
        EXPECT_EQ(scoreView->name(), names[i]);
        EXPECT_EQ(scoreView->parentScore(), view->document()->score());
        ASSERT_EQ(scoreView->trackViewGroupCount(), i == 0 ? 3 : 1);
        for (int g = 0; g < scoreView->trackViewGroupCount(); ++g) {
            // In the full score group g stands for track g, while a track's own view has a single
            // group. View 2, for example, must hold track 1, the piano, with type 1.
            const int track = i == 0 ? g : i - 1;
            EXPECT_EQ(scoreView->trackViewGroup(g)->trackIndex(), track);
            EXPECT_EQ(scoreView->trackViewGroup(g)->types(), groupTypes[track]);
        }
    }
    // A container without view settings shows the full score, in page mode at 100 %.
    EXPECT_EQ(view->displayedViewIndex(), 0);
    // The index the view reports and the active view of the score's collection have to agree.
    EXPECT_EQ(views.activeView(), views.view(0));
    EXPECT_EQ(view->zoomFactorIndex(), 4);
    EXPECT_EQ(view->displayMode(), DocumentView::PageMode);

    // The view deletes its score views before the document goes.
    view->clearScoreViews();
    EXPECT_EQ(views.count(), 0);
    // -1 is the index for showing no view at all.
    EXPECT_EQ(view->displayedViewIndex(), -1);

    // Any other file shows its first track's own view.
    QFile example(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                  "/src/resources/examples/study-in-a-minor.musicxml");
    // The example comes from the source tree named by PLENORA_SOURCE_DIR. With the variable unset
    // the path begins at the root folder, and the test normally stops here.
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    auto other = viewOf(example.readAll());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->displayedViewIndex(), 1);
}

TEST_F(DocumentViewTest, ScoreWithoutTracksShowsAnEmptyFullScore)
{
    // newDocument makes a score without tracks, so there is no track view to fall back on; the
    // full score has to exist all the same, with no groups in it.
    auto document = std::make_unique<Document>();
    document->newDocument();
    DocumentView view(document.release(), nullptr);
    const kv::ScoreViewCollection& views = view.document()->score()->views();
    ASSERT_EQ(views.count(), 1);
    EXPECT_EQ(views.view(0)->name(), "Full score");
    EXPECT_EQ(views.view(0)->trackViewGroupCount(), 0);
    EXPECT_EQ(view.displayedViewIndex(), 0);
}

TEST_F(DocumentViewTest, DisplayedViewFallsBackAndIsNoEdit)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    Document* document = view->document();
    // Cleared first, so that a true flag further down can only come from the changes of view.
    document->setModified(false);

    // Showing the whole score or one track changes nothing to save.
    view->setDisplayedView(0); // already shown
    EXPECT_FALSE(document->isModified());
    view->setDisplayedView(2);
    EXPECT_EQ(view->displayedViewIndex(), 2);
    EXPECT_FALSE(document->isModified());
    // The four views have the indices 0 to 3. An index past them falls back to the full score,
    // whereas -1 is taken as it is and shows nothing.
    view->setDisplayedView(9);
    EXPECT_EQ(view->displayedViewIndex(), 0);
    view->setDisplayedView(-1);
    EXPECT_EQ(view->displayedViewIndex(), -1);

    // A view that holds the track stays; otherwise the track's own view comes up.
    view->setDisplayedView(0);
    // The full score holds track 2 and stays. View 1 holds only track 0, so the second call has to
    // change to view 3, which is track 2 plus one.
    view->showTrack(2);
    EXPECT_EQ(view->displayedViewIndex(), 0);
    view->setDisplayedView(1);
    view->showTrack(2);
    EXPECT_EQ(view->displayedViewIndex(), 3);
}

TEST_F(DocumentViewTest, ZoomIndexForFactor)
{
    // The index does not simply grow with the factor: 0.1 and 0.125 give 3, while 0.26 and 0.375
    // give 0. A factor between two steps goes to the lower one, so 1.05 gives 4, the index of 1.0,
    // and 8.0 and 100.0 share index 10.
    const struct
    {
        float factor;
        int index;
    } cases[] = {{1.1f, 5},  {1.0f, 4},  {0.1f, 3},  {0.125f, 3},  {0.375f, 0},
                 {0.95f, 3}, {1.05f, 4}, {8.0f, 10}, {100.0f, 10}, {0.26f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentView::zoomIndexForFactor(c.factor), c.index) << c.factor;

    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    view->zoomFactorValueChanged(1.1f);
    EXPECT_EQ(view->zoomFactorIndex(), 5);
    EXPECT_FLOAT_EQ(view->zoomFactor(), 1.1f);
    // Unlike the static lookup, which gives 4 for 1.05, the view keeps a value that is no step
    // exactly as it is and reports FreeZoom as its index.
    view->zoomFactorValueChanged(1.05f);
    EXPECT_EQ(view->zoomFactorIndex(), DocumentView::FreeZoom);
    EXPECT_FLOAT_EQ(view->zoomFactor(), 1.05f);
    view->zoomFactorIndexChanged(8);
    // A negative index is ignored, so index 8 and its factor 2.0 stay in force.
    view->zoomFactorIndexChanged(-1);
    EXPECT_EQ(view->zoomFactorIndex(), 8);
    EXPECT_FLOAT_EQ(view->zoomFactor(), 2.0f);
}

TEST_F(DocumentViewTest, FitZoomsFollowTheRendererPageAndTruncate)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    KVRenderer* renderer = view->renderer();
    // A page of 940 x 1000 pixels: fit zooms divide by the page plus 60.
    renderer->setPaperSize(QSizeF(940.5 * 25.4 / 96.0, 1000.5 * 25.4 / 96.0));
    // The paper size is given in millimetres, at 25.4 to the inch and 96 pixels to the inch. The
    // extra half pixel on each side keeps rounding errors in that conversion from turning 940 into
    // 939.
    ASSERT_EQ(renderer->pageSize(), QSize(940, 1000));
    // With the page plus 60, the width 1000 gives 1000 / 1000 = 1.0 and 999 gives 0.999, cut to
    // 0.99. The height 530 gives 530 / 1060 = 0.5. FitPage takes the smaller of the two, and an
    // empty widget gives 0.01 instead of zero.
    const struct
    {
        QSize widget;
        int index;
        float factor;
    } cases[] = {
        {{1000, 530}, DocumentView::FitWidth, 1.0f},
        {{999, 530}, DocumentView::FitWidth, 0.99f}, // truncated, not rounded
        {{1000, 530}, DocumentView::FitHeight, 0.5f},
        {{1000, 530}, DocumentView::FitPage, 0.5f},
        {{0, 0}, DocumentView::FitPage, 0.01f}, // an empty widget still zooms to a usable factor
    };
    for (const auto& c : cases) {
        // The widget gets its size before the index is set, because a fit factor is worked out
        // from that size.
        renderer->resize(c.widget);
        view->zoomFactorIndexChanged(c.index);
        EXPECT_EQ(view->zoomFactorIndex(), c.index);
        EXPECT_FLOAT_EQ(view->zoomFactor(), c.factor) << c.widget.width() << " " << c.index;
    }
    // In vertical screen mode the fit zooms give 1.0.
    view->setVerticalScreenMode();
    EXPECT_EQ(view->displayMode(), DocumentView::VerticalScreenMode);
    renderer->resize(500, 500);
    view->zoomFactorIndexChanged(DocumentView::FitWidth);
    // In page mode a width of 500 would give 500 / 1000 = 0.5, so 1.0 shows that the page no
    // longer counts.
    EXPECT_FLOAT_EQ(view->zoomFactor(), 1.0f);
}

TEST_F(DocumentViewTest, RendererShowsTheDisplayedViewAndScrollBarsFollowItsScene)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    view->setDisplayedView(0);
    KVRenderer* renderer = view->renderer();
    EXPECT_EQ(renderer->scoreView(), view->activeScoreView());
    renderer->resize(300, 200);
    // Called by hand because the view is not shown and no events are served here; the ranges of
    // the scroll bars are brought up to date by this call.
    view->rendererScrollUpdate();
    const QSize scene = renderer->sceneSize();
    const QSize visible = renderer->visibleSceneSize();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), scene.height() - visible.height());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), scene.width() - visible.width());
    // One step of the scroll bar is one pixel of the scene, so the viewport has to land at exactly
    // 100.
    view->verticalScrollBar()->setValue(100);
    EXPECT_EQ(renderer->viewportPosition().y(), 100);
    view->setDisplayedView(-1);
    EXPECT_EQ(renderer->scoreView(), nullptr);
}

TEST_F(DocumentViewTest, DisplayModeFromLayoutEntry)
{
    // The bytes 0 and 1 both mean pages and differ only in the number of columns, so the column
    // count is checked beside the mode.
    const struct
    {
        std::optional<quint8> byte; // none: no layout entry at all
        int mode;
        int columns;
    } cases[] = {
        {std::nullopt, DocumentView::PageMode, 1},
        {0, DocumentView::PageMode, 1},
        {1, DocumentView::PageMode, 2},
        {2, DocumentView::ParchmentMode, 1},
        {3, DocumentView::VerticalScreenMode, 1},
        {4, DocumentView::HorizontalScreenMode, 1},
        {5, DocumentView::PageMode, 1}, // unknown: no mode applied, the defaults stay
    };
    const auto score = threeTrackScore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte ? int(*c.byte) : -1);
        auto view = viewOf(container(*score, [&](filesystem::FileSystem& files) {
            if (!c.byte)
                return;
            LayoutConfiguration layout;
            layout.zoomIndex = 12;
            layout.visibility = {{true, true, true}};
            writeLayout(files, layout);
            // A byte the writer would refuse, patched in after the zoom index.
            filesystem::FileHandle* handle = nullptr;
            // Opened for reading and writing so that the entry just written stays, and a single
            // byte of it is replaced.
            ASSERT_TRUE(files.open(LayoutConfigurationEntry::Path, &handle,
                                   filesystem::FileSystem::ReadWrite));
            // The zoom index fills bytes 0 to 3, which puts the display mode at offset 4.
            handle->seek(4);
            handle->writeByte(*c.byte);
            files.close(handle);
        }));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->displayMode(), c.mode);
        EXPECT_EQ(view->pageColumnCount(), c.columns);
        // Index 12 comes from the entry and 4 is the default. Even with the unknown mode 5 the
        // zoom is taken over, so one bad byte does not discard the rest of the entry.
        EXPECT_EQ(view->zoomFactorIndex(), c.byte ? 12 : 4);
    }
}

TEST_F(DocumentViewTest, HiddenGroupInFullScoreShowsTrackView)
{
    const auto score = threeTrackScore();
    // The two passes differ only in whether the piano's group in the full score is stored as
    // visible.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        auto view = viewOf(container(*score, [&](filesystem::FileSystem& files) {
            PartConfiguration parts;
            // The views are listed in the order of the collection, the full score and then one per
            // track. Each has its multi-rest flag followed by the types of its groups, one number
            // per track in the full score and a single one elsewhere.
            parts.views = {{true, {0x3, 0x1, 0x2}}, {false, {0x2}}, {false, {0x1}}, {false, {0x5}}};
            parts.shownView = 0;
            writeParts(files, parts);
            LayoutConfiguration layout;
            layout.zoomIndex = 7;
            layout.displayMode = LayoutConfiguration::PageOneColumn;
            // Any non-zero byte reads as visible.
            layout.visibility = {{true, !hidden, true}, {true}, {true}, {true}};
            writeLayout(files, layout);
        }));
        ASSERT_TRUE(view);
        // One hidden group is enough to override the stored view 0: the first track's own view
        // comes up instead. The settings checked below still apply to all the views, whichever is
        // shown.
        EXPECT_EQ(view->displayedViewIndex(), hidden ? 1 : 0);
        const kv::ScoreViewCollection& views = view->document()->score()->views();
        EXPECT_TRUE(views.view(0)->isMultiRest());
        EXPECT_EQ(views.view(0)->trackViewGroup(2)->types(), 0x2);
        EXPECT_EQ(views.view(1)->trackViewGroup(0)->types(), 0x2);
        EXPECT_EQ(views.view(3)->trackViewGroup(0)->types(), 0x5);
        EXPECT_EQ(views.view(0)->trackViewGroup(1)->isVisible(), !hidden);
        EXPECT_EQ(view->zoomFactorIndex(), 7);
    }
}

// What one view writes, a view of the reloaded document reads back.
TEST_F(DocumentViewTest, ContainerEntriesRoundTrip)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    // The settings changed below are moved away from what a new view has, so one that is lost on
    // the way cannot pass unnoticed.
    const kv::ScoreViewCollection& views = view->document()->score()->views();
    views.view(2)->trackViewGroup(0)->setSlash(true);
    views.view(0)->setMultiRest(true);
    views.view(0)->trackViewGroup(2)->setVisible(false);
    view->zoomFactorIndexChanged(9);
    view->setPageModeTwoByColumn();
    view->setDisplayedView(3);
    // A key that exists only in this test shows that the stylesheet is stored as a whole, and not
    // just the keys the renderer knows.
    KVRendererStylesheet style;
    style.setIntValue("Test/Count", 7);
    view->setStylesheet(style);

    const QByteArray bytes =
        container(*view->document()->score(), [&](filesystem::FileSystem& files) {
            EXPECT_TRUE(view->writeContainerEntries(&files));
        });
    filesystem::MemoryStream stream(bytes, false);
    // viewOf passes no stylesheet to the view it makes, so the stored one is read and checked
    // separately here.
    filesystem::ContainerFileSystem files(&stream, true);
    const std::unique_ptr<KVRendererStylesheet> stored = DocumentView::loadStylesheet(&files);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->intValue("Test/Count", 0), 7);

    auto reloaded = viewOf(bytes);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->zoomFactorIndex(), 9);
    EXPECT_EQ(reloaded->displayMode(), DocumentView::PageMode);
    EXPECT_EQ(reloaded->pageColumnCount(), 2);
    // The stored view 3 does not hold the first track, which a new view shows.
    EXPECT_EQ(reloaded->displayedViewIndex(), 1);
    // Comparing whole configurations covers the slash, multi-rest and type settings of all the
    // views at once, and the next line does the same for visibility.
    EXPECT_EQ(reloaded->partConfiguration().views, view->partConfiguration().views);
    EXPECT_EQ(reloaded->layoutConfiguration().visibility, view->layoutConfiguration().visibility);
}

// The first system's indentation a native file's stylesheet stores is kept; -1 fits it to the
// track names.
TEST_F(DocumentViewTest, ANativeFileKeepsTheFirstSystemIndentationItStores)
{
    // 30 is an ordinary indentation, and 0 must be kept as a real value instead of being taken for
    // a missing one. Only -1 asks for an indentation worked out from the names.
    for (const int stored : {30, 0, -1}) {
        SCOPED_TRACE(stored);
        const QByteArray bytes = container(*threeTrackScore(), [&](filesystem::FileSystem& files) {
            KVRendererStylesheet style;
            style.setIntValue("Global/firstSystemMarginMillimeter", stored);
            filesystem::FileHandle* handle = nullptr;
            ASSERT_TRUE(
                files.open(BinaryStylesheetEntry::Path, &handle, filesystem::FileSystem::Write));
            ASSERT_TRUE(BinaryStylesheetEntry::write(*handle, style));
            files.close(handle);
        });
        // As a file is opened: the view takes the stylesheet of the container.
        filesystem::MemoryStream stream(bytes, false);
        filesystem::ContainerFileSystem files(&stream, true);
        const std::unique_ptr<KVRendererStylesheet> style = DocumentView::loadStylesheet(&files);
        ASSERT_TRUE(style);
        // The stylesheet and the score come from the same bytes but are read separately: the view
        // gets the style as an argument and the score through its document.
        std::unique_ptr<Document> document = load(bytes);
        ASSERT_TRUE(document);
        DocumentView view(document.release(), style.get());
        KVRendererImpl* impl = RendererProbe::core(*view.renderer());
        // Lays the score out at once, so the indentation can be read without serving events.
        impl->ensureLayout();
        EXPECT_EQ(impl->firstSystemMarginMM(), stored);
        // A stored value is converted from millimetres to pixels. For -1 the expected width comes
        // from a separate score system made for the same view and staves, because it depends on
        // the font and so cannot be written as a fixed number.
        if (stored >= 0)
            EXPECT_EQ(impl->firstSystemIndent(), impl->millimetersToPixels(stored, 0).width());
        else
            EXPECT_EQ(
                impl->firstSystemIndent(),
                KVScoreSystem(impl, impl->scoreView(), impl->staffEntries(), false, 0, 0, -1, -1)
                    .firstSystemNamesIndent());
    }
}

TEST_F(DocumentViewTest, MissingStylesheetEntryGivesNull)
{
    filesystem::MemoryStream stream(container(*threeTrackScore()), false);
    filesystem::ContainerFileSystem files(&stream, true);
    // A container without the entry and a null file system both give null, so a caller needs one
    // check for both.
    EXPECT_EQ(DocumentView::loadStylesheet(&files), nullptr);
    EXPECT_EQ(DocumentView::loadStylesheet(nullptr), nullptr);
}

// A document named after a native file reads its views' settings from that file.
TEST_F(DocumentViewTest, NamedNativeFileIsReadWhenAViewAttaches)
{
    const auto score = threeTrackScore();
    const QByteArray bytes = container(*score, [](filesystem::FileSystem& files) {
        LayoutConfiguration layout;
        layout.zoomIndex = 2;
        layout.displayMode = LayoutConfiguration::Parchment;
        writeLayout(files, layout);
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The ending is in capitals on purpose: a native file has to be recognised whatever the case
    // of its ending.
    QFile file(folder.filePath("Song.KVX"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the view is made, so that the buffered bytes are on disk when the file is
    // read.
    file.close();

    // This container has no layout entry, so index 2 and parchment mode can only have come from
    // the file the document is named after.
    std::unique_ptr<Document> document = load(container(*score));
    ASSERT_TRUE(document);
    document->setFullFileName(file.fileName());
    DocumentView view(document.release(), nullptr);
    EXPECT_EQ(view.zoomFactorIndex(), 2);
    EXPECT_EQ(view.displayMode(), DocumentView::ParchmentMode);

    // A name whose file is missing leaves the defaults.
    std::unique_ptr<Document> other = load(bytes);
    ASSERT_TRUE(other);
    // The bytes loaded here do carry zoom 2 and parchment mode, but a native file name takes
    // precedence. When that file is missing the view uses its defaults and does not turn back to
    // the loaded bytes.
    other->setFullFileName(folder.filePath("missing.kvx"));
    DocumentView defaults(other.release(), nullptr);
    EXPECT_EQ(defaults.zoomFactorIndex(), 4);
    EXPECT_EQ(defaults.displayMode(), DocumentView::PageMode);
}

// However its native file asks to show it (a display mode, the whole score or one track), a score
// is laid out once when its view opens: each bar is laid out once. The player's preference is on:
// a display mode of pages shows the cursor's track alone before the stored view is shown.
TEST_F(DocumentViewTest, AScoreIsLaidOutOnceWhenItsViewOpens)
{
    struct PlayerHost : testsupport::MessageHost
    {
        bool forceMultiTrackOnHorizontalView() const override { return true; }
    } host;
    constexpr int Bars = 24;
    const auto score = testsupport::ScoreBuilder()
                           .bars(Bars)
                           .track("e-gtr6", "Lead")
                           .fill(0, Bars - 1, "2@1:0 2@2:3")
                           .track("piano", "Keys")
                           .fill(0, Bars - 1, "1@60")
                           .build();
    const struct
    {
        const char* name;
        std::optional<quint8> mode;
        int shownView;
    } cases[] = {
        {"no view entries", std::nullopt, 0},
        {"pages, the whole score", LayoutConfiguration::PageOneColumn, 0},
        {"two columns of pages, one track", LayoutConfiguration::PageTwoColumns, 1},
        {"parchment, the whole score", LayoutConfiguration::Parchment, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = container(*score, [&](filesystem::FileSystem& files) {
            if (!c.mode)
                return;
            PartConfiguration parts;
            // The flags and types match two tracks: the full score with two groups, then one view
            // for each track.
            parts.views = {{true, {0x3, 0x1}}, {false, {0x3}}, {false, {0x1}}};
            parts.shownView = c.shownView;
            writeParts(files, parts);
            LayoutConfiguration layout;
            layout.displayMode = *c.mode;
            layout.visibility = {{true, true}, {true}, {true}};
            writeLayout(files, layout);
        });
        auto view = viewOf(bytes, &host);
        ASSERT_TRUE(view);
        KVRendererImpl* impl = RendererProbe::core(*view->renderer());
        // Completes the layout before the counter is read; without it the count could still stand
        // at a part of the bars.
        impl->ensureLayout();
        EXPECT_EQ(view->displayedViewIndex(), c.shownView);
        EXPECT_FALSE(impl->systems().empty());
        // The counter goes by bars and not by tracks, so two tracks of 24 bars still count 24.
        // Laying the whole score out a second time, for a change of mode or view, would make it
        // 48.
        EXPECT_EQ(impl->barLayoutsComputed(), Bars);
    }
}

// A large score is laid out between events, its first page first: the window is served while it
// is laid out, and what it lays out so is the layout made at once, each bar laid out once.
TEST_F(DocumentViewTest, EventsAreServedWhileALargeScoreIsLaidOut)
{
    // Large enough that the layout cannot finish with the first page, so there is something left
    // to do between events.
    constexpr int Bars = 200;
    auto view = viewOf(testsupport::quarterNoteGuitarScore(Bars));
    ASSERT_TRUE(view);
    view->resize(900, 700);
    view->show();
    KVRendererImpl* impl = RendererProbe::core(*view->renderer());
    const auto complete = [&] {
        // Bars count from zero, so the layout is complete when the last system ends with bar 199.
        return !impl->systems().empty() && impl->systems().back()->lastBar() == Bars - 1;
    };
    // A timer of the window's: each tick notes how many systems were laid out by then.
    std::vector<size_t> seen;
    QTimer ticks;
    // A timer without an interval fires each time the event loop comes round, so its ticks fall
    // between the slices.
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] { seen.push_back(impl->systems().size()); });
    ticks.start();
    QElapsedTimer clock;
    clock.start();
    while (!complete() && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    ticks.stop();
    ASSERT_TRUE(complete());
    const size_t systems = impl->systems().size();
    // Counts the ticks that saw some systems but not yet all of them. If the layout blocked the
    // event loop, each tick would see either none or the final number.
    EXPECT_GT(
        std::count_if(seen.begin(), seen.end(), [&](size_t n) { return n > 0 && n < systems; }), 0)
        << "no event was served between the first page and the last";
    // Read before updateAll below, which lays the score out again.
    EXPECT_EQ(impl->barLayoutsComputed(), Bars);

    // Records which bars and staves each system holds and where it lies, so that two layouts can
    // be compared as plain values after the systems themselves have been replaced.
    const auto places = [&] {
        std::vector<std::pair<SystemRange, QRect>> out;
        for (int i = 0; i < int(impl->systems().size()); ++i) {
            const KVScoreSystem* s = impl->systems()[size_t(i)];
            out.push_back({{s->firstBar(), s->lastBar(), s->firstStaff(), s->lastStaff()},
                           impl->systemRect(i)});
        }
        return out;
    };
    // Taken before updateAll, which makes the whole layout at once; both ways have to give the
    // same systems in the same places.
    const auto inSlices = places();
    const int pages = impl->pageCount();
    impl->updateAll();
    EXPECT_EQ(places(), inSlices);
    EXPECT_EQ(impl->pageCount(), pages);
}

// Before the slices end, whatever needs the whole layout lays it out: the page count, the layout
// as numbers.
TEST_F(DocumentViewTest, WhatNeedsTheLayoutBeforeTheSlicesEndLaysItOutFirst)
{
    constexpr int Bars = 120;
    const QByteArray bytes = testsupport::quarterNoteGuitarScore(Bars);
    const auto opened = [&] {
        auto view = viewOf(bytes);
        view->resize(900, 700);
        view->show();
        return view;
    };
    // The expected number of pages comes from a view that is laid out in full on purpose. Its
    // scope ends before the cases start, so no finished layout is left for them to lean on.
    int pages = 0;
    {
        auto laid = opened();
        KVRendererImpl* impl = RendererProbe::core(*laid->renderer());
        impl->ensureLayout();
        pages = impl->pageCount();
    }
    // With more than two pages the first slice cannot already hold the answer.
    ASSERT_GT(pages, 2);
    const struct
    {
        const char* name;
        std::function<bool(DocumentView&)> laysOut;
    } cases[] = {
        {"the page count",
         [&](DocumentView& view) { return view.renderer()->pageCount() == pages; }},
        {"the layout as numbers",
         [&](DocumentView& view) {
             return int(view.renderer()->layoutReport().pages.size()) == pages;
         }},
    };
    // Each case opens its own view, since an answer completes the layout and a second question to
    // the same view would prove nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = opened();
        // The first slice, for the first page.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.laysOut(*view));
    }
}

// A move to a far bar before the slices end does not lay the rest out at once: the slices go
// on between events, and the view shows the bar once they reach it. Each slice measures a few bars
// (not a few milliseconds' worth), so that what holds does not depend on the machine's speed.
TEST_F(DocumentViewTest, FarBarBeforeTheSlicesEndIsShownWhenLaidOut)
{
    // At four bars a slice, 300 bars need about 75 slices, which leaves plenty of layout to do
    // when the move is made.
    constexpr int Bars = 300;
    constexpr int SliceBars = 4;
    const QByteArray bytes = testsupport::quarterNoteGuitarScore(Bars);
    const struct
    {
        const char* name;
        std::function<void(DocumentView&)> move;
        std::function<bool(DocumentView&, KVRendererImpl&)> shown;
    } cases[] = {
        {"the cursor moved to the last bar",
         [](DocumentView& view) {
             // The last bar is the one laid out last, so this is the longest way the view can have
             // to wait before it shows the cursor.
             view.document()->moveCursorToTrackAndBar(0, Bars - 1, false);
             view.refreshRenderer(true);
         },
         [](DocumentView& view, KVRendererImpl& impl) {
             // The view has followed the cursor to the last page.
             const QRect shown(impl.viewportPosition(), impl.visibleSceneSize());
             // Pages count from 1 here, so the last page equals the page count. The bar also has
             // to lie within the visible part of the scene, and not merely on the right page.
             return view.renderer()->cursorPage() == impl.pageCount() &&
                    shown.intersects(impl.barRect(Bars - 1, 0));
         }},
        {"the last bar playing",
         [](DocumentView& view) { view.renderer()->setPlayingBar(Bars - 1); },
         [](DocumentView&, KVRendererImpl& impl) { return !impl.playingBarRects().isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = viewOf(bytes);
        view->resize(900, 700);
        view->show();
        KVRendererImpl& impl = *RendererProbe::core(*view->renderer());
        // Set before any event is served, so the first slice already keeps to this limit.
        impl.setSliceBarBudget(SliceBars);
        // The first slice, for the first page.
        ASSERT_TRUE(serveEventsUntil([&] { return impl.layoutSlices() > 0; }));
        ASSERT_TRUE(impl.isLayingOut());
        // The counters are noted just before the move, so that the work it causes can be told from
        // the first slice.
        const long long slices = impl.layoutSlices();
        const int measured = int(impl.barMeasures().size());
        c.move(*view);
        EXPECT_TRUE(impl.isLayingOut()) << "the move laid the rest out at once";
        // The move may cost at most one further slice of four bars; measuring more would mean that
        // it waits for the far bar.
        EXPECT_LE(int(impl.barMeasures().size()), measured + SliceBars);
        EXPECT_FALSE(c.shown(*view, impl)) << "shown before it was laid out";
        ASSERT_TRUE(serveEventsUntil([&] { return !impl.isLayingOut(); }));
        // Requires at least three more slices after the move, so the rest cannot have been laid
        // out in one go.
        EXPECT_GT(impl.layoutSlices(), slices + 2) << "the rest was laid out in slices";
        // The paints after the layout's end.
        EXPECT_TRUE(serveEventsUntil([&] { return c.shown(*view, impl); }));
    }
}

TEST_F(DocumentViewTest, CursorMoveToHiddenTrackShowsItsView)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    Document* document = view->document();
    kv::ScoreView* fullScore = document->score()->views().view(0);
    // Hides the bass in the full score only; its own view, number 3, still shows it.
    fullScore->trackViewGroup(2)->setVisible(false);

    // The view that contains the hidden group is put on screen, so that the two moves below start
    // from the same place.
    view->setDisplayedView(0);
    document->moveCursorToTrack(1, false);
    EXPECT_EQ(view->displayedViewIndex(), 0);
    EXPECT_EQ(document->score()->cursor()->trackIndex(), 1);

    // Track 2 is hidden in the full score, so the view changes to 2 + 1 = 3 before the user loses
    // sight of the cursor. The cursor itself still reaches the requested track and bar.
    document->moveCursorToTrackAndBar(2, 1, false);
    EXPECT_EQ(view->displayedViewIndex(), 3);
    EXPECT_EQ(document->score()->cursor()->trackIndex(), 2);
    EXPECT_EQ(document->score()->cursor()->barIndex(), 1);
}

} // namespace

namespace {

// The bundled native examples carry the entries a saved view writes.
TEST_F(DocumentViewTest, BundledExamplesCarryViewEntries)
{
    for (const char* name : {"ember-road.kvx", "harbour-lights.kvx"}) {
        SCOPED_TRACE(name);
        QFile file(qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        filesystem::MemoryStream stream(bytes, false);
        filesystem::ContainerFileSystem files(&stream, true);
        EXPECT_NE(DocumentView::loadStylesheet(&files), nullptr);
        EXPECT_TRUE(files.exists(PartConfigurationEntry::Path));
        EXPECT_TRUE(files.exists(LayoutConfigurationEntry::Path));

        auto view = viewOf(bytes);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->displayedViewIndex(), 0);
        // One entry for the full score and one for each track.
        EXPECT_EQ(view->partConfiguration().views.size(),
                  size_t(view->document()->score()->trackCount() + 1));
    }
}

} // namespace

namespace {

// A host whose user data folder is a given folder; nothing else is used.
class FolderHost : public DocumentHost
{
public:
    explicit FolderHost(QString folder) : m_folder(std::move(folder)) {}
    QWidget* dialogParent() const override { return nullptr; }
    QString temporaryFolder() const override { return {}; }
    QString defaultStylePath() const override { return {}; }
    // The folder that decides in the test below which music font files may be read.
    QString userDataFolder() const override { return m_folder; }
    AudioLayer* audioOutput() const override { return nullptr; }
    QString openSaveDirectory() const override { return {}; }
    void setOpenSaveDirectory(const QString&) override {}
    void playbackModeEntered(Document&) override {}
    void playbackModeLeft(Document&) override {}

private:
    QString m_folder;
};

// A style's own music font is read from the user's data folder and nowhere else, at
// construction and when the style changes.
TEST(DocumentViewMusicFont, StyleFontsAreReadOnlyFromTheAllowedFolders)
{
    // The contents come from a bundled font other than the fallback notes.svg, so that both the
    // path and the data tell which of the two is in use.
    QFile builtIn(":/renderer/resources/notes_jazz.svg");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray font = builtIn.readAll();
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(data.isValid() && elsewhere.isValid());
    const QString allowed = data.filePath("mine.svg");
    const QString outside = elsewhere.filePath("theirs.svg");
    // Both files hold the same bytes, so the folder alone can make the difference. Each is closed
    // at the end of its round, when the QFile goes out of scope.
    for (const QString& path : {allowed, outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(font);
    }
    FolderHost host(data.path());
    const QString fallback = ":/renderer/resources/notes.svg";

    KVRendererStylesheet style;
    style.setStringValue("Global/SVGFont", allowed);
    DocumentView view(new Document(&host), &style);
    EXPECT_EQ(view.renderer()->svgFontPath(), allowed);
    EXPECT_EQ(view.renderer()->svgFontData(), QString::fromLatin1(font));

    // First the change of style on a view that already uses the permitted font: it has to fall
    // back and not keep the earlier one. The view made after it covers the same refusal at
    // construction.
    style.setStringValue("Global/SVGFont", outside);
    view.setStylesheet(style);
    EXPECT_EQ(view.renderer()->svgFontPath(), fallback);

    DocumentView refused(new Document(&host), &style);
    EXPECT_EQ(refused.renderer()->svgFontPath(), fallback);
}

} // namespace

namespace {

using testsupport::PlayingHost;

int conductorBar(const Document& document)
{
    // Preset to -1, so a conductor that fills in nothing is not mistaken for one that stands at
    // bar 0.
    int bar = -1;
    int tick = -1;
    document.conductor()->getCurrentPos(bar, tick);
    return bar;
}

TEST_F(DocumentViewTest, CursorMovesSeekThePlayingConductorWhenTheirFlagsSaySo)
{
    PlayingHost host;
    auto view = viewOf(container(*threeTrackScore()), &host);
    ASSERT_TRUE(view);
    Document& document = *view->document();
    kv::ScoreCursor* cursor = document.score()->cursor();
    QSignalSpy moved(view.get(), &DocumentView::cursorMoved);

    // Stopped: a user move does not seek.
    ASSERT_TRUE(cursor->moveToTrackAndBarIndex(0, 1));
    EXPECT_EQ(conductorBar(document), 0);
    // The move is announced once, with the cursor's new bar, even though the conductor stays where
    // it is.
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<kv::ScoreModelIndex>().bar, 1);

    host.play(document);
    ASSERT_TRUE(host.audio->isPlaying());
    const struct
    {
        int flags;
        bool seeks;
    } cases[] = {
        {kv::ScoreCursor::RepaintTracks, false},
        {kv::ScoreCursor::SeekConductor, true},
        {kv::ScoreCursor::SeekConductorJump, true},
        {0, false},
    };
    for (const auto& c : cases) {
        // The conductor goes back to bar 0 before each case while the cursor stays in bar 1.
        // Finding the conductor in bar 1 afterwards therefore proves that the notification moved
        // it.
        ASSERT_TRUE(document.conductor()->seekTo(0, utils::rational()));
        cursor->notifyMoved(c.flags);
        EXPECT_EQ(conductorBar(document), c.seeks ? 1 : 0) << "flags " << c.flags;
    }

    // The audio layer's notification marks the conductor's bar; once stopped it clears it.
    view->audioLayerNotification();
    // The last case had no flags and left the conductor at bar 0, so that is the bar to be marked.
    EXPECT_EQ(view->renderer()->playingBar(), 0);
    host.audio->stop(true);
    ASSERT_TRUE(document.conductor()->seekTo(0, utils::rational()));
    // This flag did seek during playback. Now that the audio has stopped the conductor stays at
    // bar 0, so the flag counts only while playing.
    cursor->notifyMoved(kv::ScoreCursor::SeekConductor);
    EXPECT_EQ(conductorBar(document), 0);
    view->audioLayerNotification();
    EXPECT_EQ(view->renderer()->playingBar(), -1);
}

// The playing bar is followed once a system shows it: each notification (the audio layer's,
// every 50 ms or so) lays out towards it for one slice, and the slices go on between them.
TEST_F(DocumentViewTest, PlaybackIsFollowedOnlyWithTheTrackCursor)
{
    PlayingHost host;
    auto view = viewOf(container(*testsupport::ScoreBuilder()
                                      .bars(40)
                                      .track("e-gtr6", "Lead")
                                      .fill(0, 39, "2@1:0 2@2:3")
                                      .build()),
                       &host);
    ASSERT_TRUE(view);
    view->resize(600, 400);
    Document& document = *view->document();
    KVRendererImpl* impl = RendererProbe::core(*view->renderer());
    // Two bars a slice keep the 40 bars from being laid out before playback reaches the far end.
    impl->setSliceBarBudget(2);
    impl->processEvents();
    host.play(document);
    ASSERT_TRUE(host.audio->isPlaying());

    // The last bar lies pages below: the view scrolls toward it at the first notification that
    // finds it laid out.
    ASSERT_TRUE(document.conductor()->seekTo(39, utils::rational()));
    // The notification is sent from within the condition, so each round sends one and then serves
    // the event loop, much as a running audio layer would.
    ASSERT_TRUE(serveEventsUntil([&] {
        view->audioLayerNotification();
        // A bar has no system until the layout reaches it, so null means that the slices have to
        // go on.
        return impl->systemOfBar(39, 0) != nullptr;
    }));
    // The target is an offset of the scene, so a negative y means that the view scrolls down.
    EXPECT_LT(impl->scrollTarget().y(), 0);

    // Without the track cursor the view stays where the user put it.
    view->rendererToggleTrackCursor(false);
    // Put back to zero, so any scrolling caused by the next notification would show. The bar is
    // still marked as playing; only the following stops.
    impl->setScrollTarget(QPoint());
    view->audioLayerNotification();
    EXPECT_EQ(impl->scrollTarget(), QPoint());
    EXPECT_EQ(impl->playingBar(), 39);
}

TEST_F(DocumentViewTest, TheSmoothCursorPreferencePicksTheMarkerStyle)
{
    auto alone = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->playingMarkerStyle(), MarkAtPosition); // no host
    PlayingHost host;
    auto view = viewOf(container(*threeTrackScore()), &host);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->playingMarkerStyle(), MarkAtPosition);
    // The view made before this change gives the new answer, so the preference is asked for when
    // needed and not stored at construction.
    host.smooth = false;
    EXPECT_EQ(view->playingMarkerStyle(), MarkAtBeat);
}

// Status cells that write down each call, with the cursor's state while the page is asked.
class RecordingStatus : public PlaybackStatusDisplay
{
public:
    void updateWynLoad(int percent) override { calls.push_back("load " + std::to_string(percent)); }
    // Leaves the times out of the record and notes just that the cell was filled, so the expected
    // list can be written without them.
    void updatePlayingTimeProgression(int, float, int, float) override { calls.push_back("time"); }
    void updateTempo(float tempo, int unit, float coefficient, float factor) override
    {
        std::ostringstream call;
        call << "tempo " << tempo << ' ' << unit << ' ' << coefficient << ' ' << factor;
        calls.push_back(call.str());
    }
    void updatePageNumber(const kv::ScoreCursor* cursor) override
    {
        // The bar and the blocked state are noted at the moment of the call, because the cursor is
        // back in its old place once the notification has returned.
        calls.push_back("page bar " + std::to_string(cursor->barIndex()) +
                        (cursor->signalsBlocked() ? " blocked" : " live"));
    }
    void updateBarNumber(int bar, int count) override
    {
        calls.push_back("bar " + std::to_string(bar) + "/" + std::to_string(count));
    }

    std::vector<std::string> calls;
};

TEST_F(DocumentViewTest, ANotificationFillsTheStatusCellsAndPutsTheCursorBack)
{
    PlayingHost host;
    RecordingStatus status;
    host.status = &status;
    auto view = viewOf(container(*threeTrackScore()), &host);
    ASSERT_TRUE(view);
    Document& document = *view->document();
    kv::Score& score = *document.score();
    kv::ScoreCursor* cursor = score.cursor();
    // Beat 1 and not 0, so that a cursor put back to the right bar but to its first beat is
    // noticed.
    ASSERT_TRUE(cursor->setBeatIndex(1));
    QSignalSpy moved(view.get(), &DocumentView::cursorMoved);
    host.play(document);
    document.conductor()->setTempoCoeff(0.5f);
    document.conductor()->enableRelativeTempo(true);

    // The playing bar's number counts from 1, or from 0 after a pick-up bar.
    for (const bool anacrusis : {false, true}) {
        // Runs with signals both live and blocked, because the view must restore the state it
        // found; simply unblocking at the end would fail the second round.
        for (const bool blocked : {false, true}) {
            score.masterTrack()->setAnacrusis(anacrusis);
            cursor->blockSignals(blocked);
            status.calls.clear();
            host.playingBars.clear();
            ASSERT_TRUE(document.conductor()->seekTo(1, utils::rational()));
            view->audioLayerNotification();
            // Worked out from the same conductor as the status cell and cut to whole percent,
            // since the load itself differs from run to run.
            const int load = static_cast<int>(document.conductor()->cpuLoad() * 100);
            // The order counts too, as whole lists are compared. The cursor stands in bar 0, yet
            // the page is asked for with bar 1 and signals blocked: it is moved to the playing bar
            // without telling listeners. Bar index 1 is shown as 2 of 2, or as 1 of 2 after a
            // pick-up bar.
            const std::vector<std::string> expected = {
                "load " + std::to_string(load),
                "time",
                "tempo 120 2 0.5 1",
                "page bar 1 blocked",
                anacrusis ? "bar 1/2" : "bar 2/2",
            };
            EXPECT_EQ(status.calls, expected) << anacrusis << blocked;
            EXPECT_EQ(host.playingBars, std::vector<int>{1});
            EXPECT_EQ(cursor->barIndex(), 0);
            EXPECT_EQ(cursor->beatIndex(), 1);
            EXPECT_EQ(cursor->signalsBlocked(), blocked);
        }
    }
    cursor->blockSignals(false);
    // Half of the rounds ran with live signals, so a move to the playing bar and back that was not
    // blocked would have been counted here.
    EXPECT_EQ(moved.size(), 0);

    // Stopped: no status, no tracks panel.
    host.audio->stop(true);
    status.calls.clear();
    host.playingBars.clear();
    view->audioLayerNotification();
    EXPECT_TRUE(status.calls.empty());
    EXPECT_TRUE(host.playingBars.empty());
}

TEST_F(DocumentViewTest, NoPlayingMarksWhileTheCountInPlays)
{
    PlayingHost host;
    auto view = viewOf(container(*threeTrackScore()), &host);
    ASSERT_TRUE(view);
    view->resize(800, 600);
    KVRendererImpl* impl = RendererProbe::core(*view->renderer());
    impl->processEvents();
    Document& document = *view->document();

    // A count-in lasts a bar: the first block is well inside it.
    document.conductor()->setCountDownEnabled(true);
    host.play(document);
    view->audioLayerNotification();
    // The renderer marks nothing during the count-in, although the host is already told bar 0.
    EXPECT_EQ(impl->playingBar(), -1);
    EXPECT_TRUE(impl->playingMarkRects().isEmpty());
    EXPECT_EQ(host.playingBars, std::vector<int>{0});

    // Playback is stopped and started again, so the second run begins without a count-in and its
    // first block already lies in bar 0.
    host.audio->stop(true);
    document.conductor()->setCountDownEnabled(false);
    host.play(document);
    view->audioLayerNotification();
    EXPECT_EQ(impl->playingBar(), 0);
    EXPECT_FALSE(impl->playingMarkRects().isEmpty());
}

// Names of the collection's views and the track index of each single-track view's group.
struct Views
{
    std::vector<std::string> names;
    std::vector<int> tracks;
    bool operator==(const Views&) const = default;
};

Views viewsOf(const kv::Score& score)
{
    Views views;
    for (int i = 0; i < score.views().count(); ++i) {
        const kv::ScoreView* view = score.views().view(i);
        views.names.push_back(view->name());
        // The first number is not a track but the count of groups in the full score, so three
        // tracks in order read 3, 0, 1, 2.
        views.tracks.push_back(i == 0 ? view->trackViewGroupCount()
                                      : view->trackViewGroup(0)->trackIndex());
    }
    return views;
}

// Track changes while the second track's own view (view 2) or the full score is shown.
TEST_F(DocumentViewTest, TrackChangesKeepOneViewPerTrack)
{
    struct Case
    {
        const char* what;
        int shown;
        std::function<void(kv::Score&)> change;
        int shownAfter;
        Views views; // names; full-score group count, then each view's track index
    };
    // With a track view up, adding a track shows the new one: track 3 in view 4. Removing the
    // shown track leads to the view of the cursor's track, here 0 and so view 1. A swap moves the
    // shown track from index 1 to 2, and the display follows it to view 3. The full score stays on
    // screen through either kind of change.
    const Case cases[] = {
        {"add at the end, a track view shown",
         2,
         [](kv::Score& s) { s.addTrack("piano", "Organ"); },
         4,
         {{"Full score", "Lead", "Keys", "Bass", "Organ"}, {4, 0, 1, 2, 3}}},
        {"add in front, the full score shown",
         0,
         [](kv::Score& s) { s.addTrack("piano", "Organ", 0); },
         0,
         {{"Full score", "Organ", "Lead", "Keys", "Bass"}, {4, 0, 1, 2, 3}}},
        {"remove the shown track (cursor on track 0)",
         2,
         [](kv::Score& s) { s.removeTrack(1); },
         1,
         {{"Full score", "Lead", "Bass"}, {2, 0, 1}}},
        {"remove the first track, the full score shown",
         0,
         [](kv::Score& s) { s.removeTrack(0); },
         0,
         {{"Full score", "Keys", "Bass"}, {2, 0, 1}}},
        {"swap the shown track with the last",
         2,
         [](kv::Score& s) { s.swapTracks(1, 2); },
         3,
         {{"Full score", "Lead", "Bass", "Keys"}, {3, 0, 1, 2}}},
    };
    for (const Case& c : cases) {
        auto view = viewOf(container(*threeTrackScore()));
        ASSERT_TRUE(view);
        kv::Score& score = *view->document()->score();
        view->setDisplayedView(c.shown);
        // Noted before the change, because an index no longer names the same track after it; null
        // when the full score is shown.
        const kv::Track* shownTrack = c.shown > 0 ? score.track(c.shown - 1) : nullptr;
        c.change(score);
        EXPECT_EQ(view->displayedViewIndex(), c.shownAfter) << c.what;
        // The renderer must hold the new view and not one from before the change.
        EXPECT_EQ(view->renderer()->scoreView(), score.views().view(c.shownAfter)) << c.what;
        EXPECT_EQ(viewsOf(score), c.views) << c.what;
        // Every single-track view shows its own track, named as it is.
        for (int i = 1; i < score.views().count(); ++i)
            EXPECT_EQ(score.views().view(i)->trackViewGroup(0)->track(), score.track(i - 1))
                << c.what;
        // A swap keeps the shown track on screen, now under its new view.
        if (c.what[0] == 's') {
            // Cases are told apart by the first letter of their text, so another text beginning
            // with "s" would also be checked here.
            EXPECT_EQ(score.views().view(c.shownAfter)->trackViewGroup(0)->track(), shownTrack);
        }
        // Laid out and drawn from the score as it now is.
        view->renderer()->resize(600, 400);
        // Serves what the change has posted before the widget is drawn; grab then paints at once,
        // without a visible window.
        QCoreApplication::processEvents();
        view->renderer()->grab();
        // An entry left over from a removed track would have an index past the end of the score.
        for (const StaffViewEntry& entry : RendererProbe::core(*view->renderer())->staffEntries())
            EXPECT_LT(entry.trackIndex, score.trackCount()) << c.what;
    }
}

TEST_F(DocumentViewTest, RemovingTheLastTrackShowsTheEmptyFullScore)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    kv::Score& score = *view->document()->score();
    view->setDisplayedView(3);
    // Removes from the end so that the remaining indices stay valid, beginning with the track
    // whose own view is on screen.
    for (int t = 2; t >= 0; --t)
        ASSERT_TRUE(score.removeTrack(t));
    EXPECT_EQ(view->displayedViewIndex(), 0);
    EXPECT_EQ(score.views().count(), 1);
    EXPECT_FALSE(score.cursor()->isTrackValid());
    // Events and drawing also have to work for a score that has no staff to lay out.
    QCoreApplication::processEvents();
    view->renderer()->grab();
}

TEST_F(DocumentViewTest, AWheelOverTheRendererScrollsTheBar)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    // Kept small so that the scene is higher than the window, without which the scroll bar would
    // have nothing to scroll.
    view->resize(400, 300);
    view->show();
    view->rendererScrollUpdate();
    ASSERT_TRUE(view->verticalScrollBar()->isEnabled());
    const int before = view->verticalScrollBar()->value();
    const QPointF at(100, 100);
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user, which scrolls
    // down.
    QWheelEvent wheel(at, view->renderer()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the scroll bar can be read straight away.
    QCoreApplication::sendEvent(view->renderer(), &wheel);
    EXPECT_GT(view->verticalScrollBar()->value(), before);
    EXPECT_EQ(view->renderer()->viewportPosition().y(), view->verticalScrollBar()->value());
}

TEST_F(DocumentViewTest, TheTrackCursorButtonSwitchesFollowingAndHidesWithTheBars)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    QPushButton* button = view->trackCursorButton();
    EXPECT_TRUE(view->isTrackingCursor());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->size(), QSize(16, 16));
    button->setChecked(false);
    EXPECT_FALSE(view->isTrackingCursor());
    // A child widget counts as visible only when its window is shown, so without this the button
    // would be reported as hidden in any case.
    view->show();
    view->setScrollBarsVisible(false);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    view->setScrollBarsVisible(true);
    EXPECT_TRUE(button->isVisible());
}

// Closing a view takes the view and its renderer off every score event they followed.
TEST_F(DocumentViewTest, ClosingTheViewLeavesNoSubscription)
{
    auto view = viewOf(container(*threeTrackScore()));
    ASSERT_TRUE(view);
    // The addresses are noted while the objects exist and later serve only as text to search for;
    // they are never followed.
    const void* viewAddress = view.get();
    const void* rendererAddress = RendererProbe::core(*view->renderer());
    // Counts the places where the text occurs, going on one character after each find.
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const auto address = [](const void* p) {
        std::ostringstream out;
        out << p;
        return out.str();
    };
    // The switch is shared by all signals, so it is on just while the view is destroyed: the
    // captured output then holds only what closing causes, and later tests print nothing.
    utils::AbstractSignal::traceEnabled = true;
    testing::internal::CaptureStdout();
    view.reset();
    const std::string trace = testing::internal::GetCapturedStdout();
    utils::AbstractSignal::traceEnabled = false;
    // The numbers are exact. A subscription that is not ended makes the count too low, and a
    // subscription added to the view or the renderer makes it higher, so the number here has to be
    // changed along with it.
    EXPECT_EQ(count(trace, " *)" + address(viewAddress) + " from"), 13);
    EXPECT_EQ(count(trace, " *)" + address(rendererAddress) + " from"), 51);
}

// A printer that cannot be written to is reported once, as the "Printer error" box.
TEST_F(DocumentViewTest, UnusablePrinterShowsThePrinterErrorBox)
{
    testsupport::MessageHost host;
    ScriptedMessagePresenter& presenter = host.presenter;
    auto view = viewOf(container(*threeTrackScore()), &host);
    ASSERT_TRUE(view);
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folders in this path do not exist, so the PDF cannot be created and printing cannot
    // begin.
    printer.setOutputFileName(folder.filePath("missing/folder/out.pdf"));
    // Drops whatever was shown while the view was set up, so the count below belongs to the
    // printing alone.
    presenter.clear();
    view->print(&printer);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].icon, MessagePresenter::Icon::Critical);
    EXPECT_EQ(presenter.shown()[0].title, "Printer error");
    EXPECT_TRUE(presenter.shown()[0].text.startsWith("No printer installed OR printer error"));

    // The same printer object is used again with a path that can be written, so an earlier failure
    // must not stop a later print.
    printer.setOutputFileName(folder.filePath("out.pdf"));
    presenter.clear();
    view->print(&printer);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(QFile::exists(folder.filePath("out.pdf")));
}

} // namespace
