/*
 * Sets up a feature that starts enabled and available under DocumentActive.
 */
#include "featurekit/keyboardinputfeature.h"

KeyboardInputFeature::KeyboardInputFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
}

KeyboardInputFeature::~KeyboardInputFeature() = default;
