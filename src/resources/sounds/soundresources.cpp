/*
 * Hands out the fixed resource path of the start-up jingle.
 */
#include "resources/sounds/soundresources.h"

QString SoundResources::jinglePath()
{
    return QStringLiteral(":/jingle.wav");
}
