#include "featurekit/keyboardinputfeature.h"

KeyboardInputFeature::KeyboardInputFeature() : KillerFeature(DocumentActive, true) {}

KeyboardInputFeature::~KeyboardInputFeature() = default;
