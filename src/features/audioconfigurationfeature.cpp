#include "features/audioconfigurationfeature.h"

AudioConfigurationFeature::AudioConfigurationFeature()
    : KillerFeature(DocumentActive | LibraryShown, true)
{
}

AudioConfigurationFeature::~AudioConfigurationFeature() = default;
