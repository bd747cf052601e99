#include "features/fullscreenfeature.h"

FullScreenFeature::FullScreenFeature() : KillerFeature(DocumentActive, true) {}

FullScreenFeature::~FullScreenFeature() = default;
