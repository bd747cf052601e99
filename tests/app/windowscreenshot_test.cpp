// Shows the main window once on a real X server (run under xvfb-run) and writes its picture to
// the file named by PLENORA_SCREENSHOT, for a person to look at.
#include "isolatedenvironment.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>

namespace {

TEST(WindowScreenshotTest, ShownWindowIsDrawn)
{
    const QString output = qEnvironmentVariable("PLENORA_SCREENSHOT");
    ASSERT_FALSE(output.isEmpty());

    auto window = makeStartedWindow();
    window->addDocumentView(makeDocument("First Song.kvx"), nullptr);
    window->addDocumentView(makeDocument("Second Song.kvx", true), nullptr);
    window->move(20, 20);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);

    QImage picture = window->screen()->grabWindow(window->winId()).toImage();
    if (picture.isNull())
        picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 900);
    ASSERT_TRUE(picture.save(output));

    // A drawn window has its dark top bar, the grey frame and the white page: many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

} // namespace

int main(int argc, char** argv)
{
    IsolatedEnvironment env;
    env.apply();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    Korvalin korvalin(argc, argv);
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
