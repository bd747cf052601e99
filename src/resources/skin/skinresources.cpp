/*
 * Gives the resource folder of the tracks panel pictures and the bare file names of the instrument
 * pictures, which a caller joins into a full path.
 */
#include "resources/skin/skinresources.h"

QString SkinResources::tracksFolder()
{
    // Ends in a slash so that a file name can be appended directly.
    return QStringLiteral(":/icons/kv6/tracks/");
}

const QStringList& SkinResources::instrumentIconNames()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const QStringList names{
        QStringLiteral("instrument_acoustic_guitar.png"),
        QStringLiteral("instrument_electric_guitar.png"),
        QStringLiteral("instrument_bass.png"),
        QStringLiteral("instrument_piano.png"),
        QStringLiteral("instrument_drums.png"),
        QStringLiteral("instrument_strings.png"),
        QStringLiteral("instrument_brass.png"),
        QStringLiteral("instrument_winds.png"),
        QStringLiteral("instrument_voice.png"),
        QStringLiteral("instrument_synth.png"),
        QStringLiteral("instrument_percussion.png"),
        QStringLiteral("instrument_default.png"),
    };
    return names;
}
