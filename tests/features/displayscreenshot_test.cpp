// Shows the main window on a real X server (run under xvfb-run) with an example score in each
// display mode, at three zoom levels and in full screen, and writes the pictures beside the tests
// (display-*.png) for a person to look at.
#include "app/isolatedenvironment.h"
#include "app/windowpictures.h"
#include "app/windowtesthelper.h"
#include "document/documentview.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displaymodefeature.h"
#include "features/preferencesfeature.h"
#include "features/zoomfeature.h"
#include "features/zoomfeatureprivate.h"
#include "kv/scoreio.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

QString outputPath(const QString& name)
{
    return qEnvironmentVariable("PLENORA_SCREENSHOT_DIR") + QStringLiteral("/display-") + name +
           QStringLiteral(".png");
}

QImage settledPicture(KorvalinWindow& window)
{
    QTest::qWait(200);
    return windowPicture(window);
}

// Share of sampled pixels that differ between two pictures of the same size.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    int differing = 0;
    int total = 0;
    for (int y = 0; y < a.height(); y += 5)
        for (int x = 0; x < a.width(); x += 5, ++total)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return total ? double(differing) / total : 0.0;
}

class DisplayScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT_DIR").isEmpty());
        window = makeStartedWindow();
        window->move(20, 20);
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        kv::registerScoreImporters();
        Document* document = loadExample(QStringLiteral("ember-road.kvx"));
        ASSERT_NE(document, nullptr);
        view = window->addDocumentView(document, nullptr);
        window->updateUi(true);
    }

    // Writes the picture and checks that it shows more than a blank frame.
    QImage shoot(const QString& name)
    {
        const QImage image = settledPicture(*window);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.save(outputPath(name))) << name.toStdString();
        EXPECT_GT(colourCount(image), 4) << name.toStdString();
        return image;
    }

    std::unique_ptr<KorvalinWindow> window;
    DocumentView* view = nullptr;
};

TEST_F(DisplayScreenshotTest, EachDisplayModeThroughTheWindowActions)
{
    Ui::KorvalinWindow& ui = *window->ui();
    // The modes alone: the full score stays shown (the preference would show the cursor's
    // track alone on pages, which may then look alike).
    window->feature<PreferencesFeature>()->setForceMultiTrackOnHorizontalView(false);
    const struct
    {
        const char* name;
        QAction* action;
        int mode;
    } modes[] = {
        {"page", ui.actionViewModePage, PageDisplay},
        {"page-two-columns", ui.actionViewModePageTwoByCol, PageDisplay},
        {"parchment", ui.actionViewModeParchment, ParchmentDisplay},
        {"vertical-screen", ui.actionViewModeVerticalScreen, VerticalScreenDisplay},
        {"horizontal-screen", ui.actionViewModeHorizontalScreen, HorizontalScreenDisplay},
    };
    QList<QImage> pictures;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        mode.action->trigger();
        window->updateUi(true);
        EXPECT_EQ(view->displayMode(), mode.mode);
        EXPECT_TRUE(mode.action->isChecked());
        pictures.append(shoot(QStringLiteral("mode-") + QLatin1String(mode.name)));
    }
    // Every mode looks different from every other (the top of a page and of the parchment look
    // alike: their button icons, overviews and status bars tell them apart).
    // A score of one page stands in one column either way.
    const bool onePage = view->renderer()->pageCount() == 1;
    for (int i = 0; i < pictures.size(); ++i)
        for (int j = i + 1; j < pictures.size(); ++j) {
            if (onePage && i == 0 && j == 1)
                continue;
            EXPECT_GT(differingShare(pictures[i], pictures[j]), 0.002) << i << " " << j;
        }
}

TEST_F(DisplayScreenshotTest, ThreeZoomLevels)
{
    ZoomFeaturePrivate& zoom = *window->feature<ZoomFeature>()->d();
    const struct
    {
        int index;
        const char* name;
    } levels[] = {{1, "50"}, {4, "100"}, {8, "200"}};
    QList<QImage> pictures;
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        zoom.zoomFactorIndexChanged(level.index);
        window->updateUi(true);
        EXPECT_EQ(zoom.button()->text(), QLatin1String(level.name) + QLatin1Char('%'));
        pictures.append(shoot(QStringLiteral("zoom-") + QLatin1String(level.name)));
    }
    EXPECT_GT(differingShare(pictures[0], pictures[1]), 0.01);
    EXPECT_GT(differingShare(pictures[1], pictures[2]), 0.01);
}

TEST_F(DisplayScreenshotTest, FullScreen)
{
    // Without a window manager the X server refuses full screen and the window falls back.
    if (qEnvironmentVariableIsEmpty("PLENORA_WINDOW_MANAGER"))
        GTEST_SKIP() << "no window manager on the X server";
    window->ui()->actionFull_Screen->trigger();
    QTest::qWait(300);
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->feature<DisplayModeFeature>()->changeTrackButton()->isVisible());
    const QImage image = shoot(QStringLiteral("fullscreen"));
    EXPECT_EQ(image.size(), window->screen()->size());

    window->ui()->actionFull_Screen->trigger();
    QTest::qWait(300);
    EXPECT_FALSE(window->isFullScreen());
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
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
