/*
 * Hands lifetime to the QObject parent and keeps the name as objectName.
 */
#include "wyn/audiofeeder.h"

namespace wyn {

AudioFeeder::AudioFeeder(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

AudioFeeder::~AudioFeeder() = default;

} // namespace wyn
