#include "wyn/soundengine.h"

#include "soundengine/synthhost.h"
#include "wyn/wavcache.h"

#include <QFileInfo>

namespace wyn {

SoundEngine::SoundEngine() = default;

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
