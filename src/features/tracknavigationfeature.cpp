#include "features/tracknavigationfeature.h"

TrackNavigationFeature::TrackNavigationFeature() : KillerFeature(DocumentActive | Playing, true) {}

TrackNavigationFeature::~TrackNavigationFeature() = default;
