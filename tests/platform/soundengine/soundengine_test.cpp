/*
 * Checks that the process-wide sound engine and audio core accept good settings, refuse bad ones
 * without losing the previous value, and go on playing afterwards. SoundEngine and AudioCore are
 * singletons, so a bank path, file system or threading mode set in one test would carry over to
 * the next; the tests save and put back what they successfully change there. Playback is checked
 * by preparing a Conductor with a fixture, pulling rendered frames from it and measuring their
 * energy.
 */
#include "enginefixtures.h"

#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"
#include "soundengine/synthhost.h"
#include "wyn/audiocore.h"
#include "wyn/conductor.h"
#include "wyn/soundengine.h"
#include "wyn/wavcache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace wyn;

namespace {

TEST(SoundEngine, UnusableSoundBanksAreRefusedAndTheOldOneStays)
{
    QTemporaryDir dir;
    const QString notABank = dir.filePath("notes.sf2");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the engine tries to read it.
    std::ofstream(notABank.toStdString()) << "RIFF but not really";
    SoundEngine& engine = SoundEngine::getInstance();
    const QString before = engine.soundFontPath();
    // Covers a file that exists but holds no bank, a path with no file, and an empty path.
    for (const QString& path : {notABank, dir.filePath("missing.sf2"), QString()}) {
        // Declared inside the loop so that each refusal has to supply its own message.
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

// A bank named by a relative path comes through the engine's file system, here one in memory.
TEST(SoundEngine, RelativeSoundBanksAreReadThroughItsFileSystem)
{
    QFile system(SoundEngine::defaultSoundFontPath());
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    filesystem::RAMFileSystem files;
    files.setFileData("Data/Soundbanks/gm.sf2", system.readAll());
    files.setFileData("Data/Soundbanks/broken.sf2", QByteArray("RIFF\0\0\0\0sfbk and no more"));
    SoundEngine& engine = SoundEngine::getInstance();
    const QString before = engine.soundFontPath();

    QString error;
    EXPECT_FALSE(engine.setSoundFontPath("Data/Soundbanks/gm.sf2", &error)); // no file system yet
    // The engine is given a pointer to a local object, so it has to be cleared before this test
    // returns.
    SoundEngine::setFileSystem(&files);
    EXPECT_FALSE(engine.setSoundFontPath("Data/Soundbanks/missing.sf2", &error));
    EXPECT_TRUE(error.contains("missing.sf2")) << error.toStdString();
    EXPECT_FALSE(engine.setSoundFontPath("Data/Soundbanks/broken.sf2", &error));
    EXPECT_EQ(engine.soundFontPath(), before);
    ASSERT_TRUE(engine.setSoundFontPath("Data/Soundbanks/gm.sf2", &error)) << error.toStdString();
    // The path is reported just as it was given, still relative.
    EXPECT_EQ(engine.soundFontPath(), "Data/Soundbanks/gm.sf2");

    Conductor c("Document");
    enginetest::prepare(c, enginetest::twoTrackFixture());
    const enginetest::Render r = enginetest::pull(c, {1024}, 44100);
    EXPECT_GT(enginetest::energy(r.left), 0.0);

    ASSERT_TRUE(engine.setSoundFontPath(before, &error)) << error.toStdString();
    SoundEngine::setFileSystem(nullptr);
}

// Switching multi-threading makes a new synth at once; a conductor that was playing sets it up
// and goes on where it was, sounding as before.
TEST(SoundEngine, MultiThreadingSwitchKeepsPlaying)
{
    SoundEngine& engine = SoundEngine::getInstance();
    Conductor reference("Document"), c("Document");
    enginetest::prepare(reference, enginetest::twoTrackFixture());
    const enginetest::Render expected = enginetest::pull(reference);
    enginetest::prepare(c, enginetest::twoTrackFixture());
    enginetest::Render first = enginetest::pull(c, {1024}, 2 * enginetest::kFramesPerBar);
    // The generation number tells one synth from the next, so a changed value proves that the
    // switch replaced it.
    const int generation = wyn::SynthHost::instance().generation();
    const bool was = engine.isMultiThreadingEnabled();
    engine.setMultiThreadingEnabled(!was);
    EXPECT_NE(wyn::SynthHost::instance().generation(), generation);
    const enginetest::Render rest = enginetest::pull(c);
    engine.setMultiThreadingEnabled(was);
    // The frames heard before the switch and the music frames after it add up to the uninterrupted
    // render, so no music is skipped or repeated.
    EXPECT_EQ(static_cast<std::int64_t>(first.left.size()) + rest.musicFrames,
              expected.musicFrames);
    // The second half sounds like the reference's (the notes struck before the switch are cut).
    const std::size_t half = first.left.size() + enginetest::kFramesPerBar / 4;
    // Both sums start a quarter of a bar after the switch. In the reference that is counted from
    // the start of the piece, in the rest from the switch, hence the subtraction below.
    const double a = enginetest::energy(expected.left, half);
    const double b = enginetest::energy(rest.left, half - first.left.size());
    EXPECT_NEAR(b / a, 1.0, 0.05);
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
    // Zero and 1048576 are both ignored rather than clamped, so the 1024 set before remains.
    core.setBuffersSize(0);
    core.setBuffersSize(1 << 20);
    EXPECT_EQ(core.buffersSize(), 1024);
}

} // namespace
