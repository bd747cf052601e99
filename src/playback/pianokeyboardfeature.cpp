#include "playback/pianokeyboardfeature.h"

PianoKeyboardFeature::PianoKeyboardFeature() : KillerFeature(DocumentActive | Playing, true) {}

PianoKeyboardFeature::~PianoKeyboardFeature() = default;
