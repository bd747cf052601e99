/*
 * Passes the engine's process-wide settings on to the single SynthHost: the bank path and the
 * threading switch go there directly, while the file system pointer waits in an atomic that
 * SynthHost reads whenever it looks for or opens a bank.
 */
#include "wyn/soundengine.h"

#include "soundengine/synthhost.h"
#include "wyn/wavcache.h"

#include <QFileInfo>

namespace wyn {

namespace {
std::atomic<filesystem::FileSystem*> engineFileSystem{nullptr};
} // namespace

SoundEngine::SoundEngine() = default;

void SoundEngine::setFileSystem(filesystem::FileSystem* fileSystem)
{
    engineFileSystem.store(fileSystem);
}

filesystem::FileSystem* SoundEngine::fileSystem()
{
    return engineFileSystem.load();
}

void SoundEngine::setMultiThreadingEnabled(bool enabled)
{
    // The flag is stored before recreate() because createSynth() reads it back; exchange() also
    // keeps a repeated value from rebuilding the synth.
    if (m_multiThreading.exchange(enabled) != enabled)
        SynthHost::instance().recreate();
}

SoundEngine& SoundEngine::getInstance()
{
    static SoundEngine engine;
    return engine;
}

QString SoundEngine::defaultSoundFontPath()
{
    return QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

bool SoundEngine::setSoundFontPath(const QString& path, QString* error)
{
    return SynthHost::instance().loadSoundFont(path, error);
}

QString SoundEngine::soundFontPath() const
{
    const QString path = SynthHost::instance().soundFontPath();
    return path.isEmpty() ? defaultSoundFontPath() : path;
}

WavCache& SoundEngine::wavCache()
{
    static WavCache cache;
    return cache;
}

} // namespace wyn
