#include "features/trackpropertiesfeature.h"

TrackPropertiesFeature::TrackPropertiesFeature() : KillerFeature(DocumentActive | Playing, true) {}

TrackPropertiesFeature::~TrackPropertiesFeature() = default;
