// The instrument panel on a real X server (run under xvfb-run with windowscreenshot_test.cpp's
// main): Ctrl+F6 shows it over an example score, and while the score plays its lit notes follow
// the music. Pictures at rest and at two moments of playback are written beside the tests.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "audio/audiolayer.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/fakeaudiodevice.h"
#include "document/documentview.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/scoreio.h"
#include "os/usersettings.h"
#include "playback/keyboardcontroller.h"
#include "playback/pianokeyboardfeature.h"
#include "windowpictures.h"
#include "windowtesthelper.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {

QString panelOutput(const QString& suffix)
{
    QString path = qEnvironmentVariable("PLENORA_SCREENSHOT");
    path.replace(QLatin1String(".png"),
                 QLatin1String("-instrumentpanel-") + suffix + QLatin1String(".png"));
    return path;
}

// The main window with the panel drawn where it stands on the screen.
QImage screenPicture(KorvalinWindow& window, KeyboardController& panel)
{
    QTest::qWait(150);
    QImage image = window.screen()->grabWindow(0).toImage();
    if (image.isNull())
        return image;
    // Without a window manager the tool window may not be composed: draw its own grab over it.
    QPainter painter(&image);
    painter.drawPixmap(panel.pos(), panel.grab());
    return image;
}

// (string, fret, filled) of the lit fretboard markers.
std::set<std::tuple<int, int, bool>> markers(KeyboardController& panel)
{
    std::set<std::tuple<int, int, bool>> lit;
    for (const KeyboardNote& note : panel.keyboard().whiteKeyNotes())
        lit.emplace(note.string, note.position, note.filled);
    return lit;
}

// Renders `seconds` of the conductor on a worker thread, as the audio output would.
void renderFor(wyn::Conductor& conductor, double seconds)
{
    std::thread engine([&conductor, seconds] {
        constexpr int block = 441;
        std::vector<float> left(block), right(block);
        float* channels[] = {left.data(), right.data()};
        for (int done = 0; done < int(seconds * 44100); done += block)
            conductor(channels, 2, block);
    });
    engine.join();
}

TEST(WindowScreenshotTest, InstrumentPanelFollowsPlayback)
{
    ASSERT_FALSE(qEnvironmentVariable("PLENORA_SCREENSHOT").isEmpty());
    userSettings().setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), false);
    // No sound card here: a device that plays only when pulled, which this test does itself.
    auto device = std::make_unique<FakeAudioDevice>();
    device->devices = {FakeAudioDevice::device("fake", {44100})};
    Korvalin::instance()->initAudioLayer(
        std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(device)));
    auto window = makeShownWindow();
    ASSERT_TRUE(window);

    kv::registerScoreImporters();
    Document* document = loadExample(QStringLiteral("ember-road.kvx"));
    ASSERT_NE(document, nullptr);
    window->addDocumentView(document, nullptr);
    KeyboardController* panel = window->keyboardController();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->isVisible());

    window->activateWindow();
    QTest::qWait(100);
    QTest::keyClick(window.get(), Qt::Key_F6, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->keyboard().kind(), Keyboard::KindFretboard);
    EXPECT_FALSE(markers(*panel).empty()) << "the cursor's first beat is shown";
    const QImage rest = screenPicture(*window, *panel);
    ASSERT_FALSE(rest.isNull());
    ASSERT_TRUE(rest.save(panelOutput(QStringLiteral("rest"))));

    wyn::Conductor* conductor = document->conductor();
    ASSERT_NE(conductor, nullptr);
    window->ui()->actionSoundPlay->trigger();
    PianoKeyboardFeature* feature = window->feature<PianoKeyboardFeature>();
    ASSERT_TRUE(QTest::qWaitFor([feature] { return feature->isAgingTimerActive(); }, 2000));
    // The device never pulls on its own: this test pulls in its place.
    conductor->play();

    // Two moments at least a second apart, each taken as soon as something sounds on the panel
    // (palm-muted notes are short: between them the fretboard may be dark).
    std::vector<std::set<std::tuple<int, int, bool>>> moments;
    double played = 0;
    double nextMoment = 1.0;
    while (moments.size() < 2 && played < 12) {
        renderFor(*conductor, 0.05);
        played += 0.05;
        QCoreApplication::processEvents();
        const auto lit = markers(*panel);
        if (played < nextMoment || lit.empty() || (!moments.empty() && lit == moments.back()))
            continue;
        moments.push_back(lit);
        const QImage playing = screenPicture(*window, *panel);
        ASSERT_FALSE(playing.isNull());
        ASSERT_TRUE(playing.save(panelOutput(QStringLiteral("playing-%1").arg(moments.size()))));
        nextMoment = played + 1.0;
    }
    ASSERT_EQ(moments.size(), 2u) << "nothing lit on the panel while the score played";
    EXPECT_NE(moments[0], moments[1]);
    for (const auto& lit : moments)
        for (const auto& marker : lit)
            EXPECT_TRUE(std::get<2>(marker)) << "only sounding notes while playing";

    window->ui()->actionSoundPlay->trigger();
    panel->setVisible(false);
}

} // namespace
