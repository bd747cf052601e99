#include "features/antistripfeature.h"

AntiStripFeature::AntiStripFeature() : KillerFeature(DocumentActive, true) {}

AntiStripFeature::~AntiStripFeature() = default;
