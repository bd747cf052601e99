#include "features/scorepropertiesfeature.h"

ScorePropertiesFeature::ScorePropertiesFeature() : KillerFeature(DocumentActive, true) {}

ScorePropertiesFeature::~ScorePropertiesFeature() = default;
