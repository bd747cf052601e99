#include "playback/transportfeature.h"

TransportFeature::TransportFeature() : KillerFeature(DocumentActive | Playing, true) {}

TransportFeature::~TransportFeature() = default;
