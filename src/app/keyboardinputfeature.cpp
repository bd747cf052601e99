/*
 * Passes DocumentActive and true to the KillerFeature base and adds no behaviour.
 */
#include "app/keyboardinputfeature.h"

KeyboardInputFeature::KeyboardInputFeature() : KillerFeature(DocumentActive, true) {}

KeyboardInputFeature::~KeyboardInputFeature() = default;
