#include "features/statusbarfeature.h"

StatusBarFeature::StatusBarFeature() : KillerFeature(DocumentActive | Playing, true) {}

StatusBarFeature::~StatusBarFeature() = default;
