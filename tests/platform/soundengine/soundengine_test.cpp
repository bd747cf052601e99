#include "enginefixtures.h"

#include "wyn/audiocore.h"
#include "wyn/conductor.h"
#include "wyn/soundengine.h"
#include "wyn/wavcache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace wyn;

namespace {

TEST(SoundEngine, UnusableSoundBanksAreRefusedAndTheOldOneStays)
{
    QTemporaryDir dir;
    const QString notABank = dir.filePath("notes.sf2");
    std::ofstream(notABank.toStdString()) << "RIFF but not really";
    SoundEngine& engine = SoundEngine::getInstance();
    const QString before = engine.soundFontPath();
    for (const QString& path : {notABank, dir.filePath("missing.sf2"), QString()}) {
        QString error;
        EXPECT_FALSE(engine.setSoundFontPath(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(engine.soundFontPath(), before);
    }
    // Still plays.
    Conductor c("Document");
    enginetest::prepare(c, enginetest::twoTrackFixture());
    const enginetest::Render r = enginetest::pull(c, {1024}, 44100);
    EXPECT_GT(enginetest::energy(r.left), 0.0);
}

TEST(SoundEngine, SettingsKeepSaneValues)
{
    SoundEngine& engine = SoundEngine::getInstance();
    engine.setMidiMode(false);
    EXPECT_FALSE(engine.isMidiEnabled());
    engine.setMidiMode(true);
    EXPECT_FALSE(engine.isMidiEnabled()); // no MIDI back end: never MIDI
    engine.setMidiMode(false);
    engine.wavCache().optimizeMemory();

    AudioCore& core = AudioCore::getInstance();
    core.setBuffersSize(1024);
    EXPECT_EQ(core.buffersSize(), 1024);
    core.setBuffersSize(0);
    core.setBuffersSize(1 << 20);
    EXPECT_EQ(core.buffersSize(), 1024);
}

} // namespace
