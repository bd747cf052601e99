#include "features/reducetracksviewfeature.h"

ReduceTracksViewFeature::ReduceTracksViewFeature() : KillerFeature(DocumentActive, true) {}

ReduceTracksViewFeature::~ReduceTracksViewFeature() = default;
