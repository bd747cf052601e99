#include "features/featurelogfeature.h"

FeatureLogFeature::FeatureLogFeature() : KillerFeature(DocumentActive, true) {}

FeatureLogFeature::~FeatureLogFeature() = default;
