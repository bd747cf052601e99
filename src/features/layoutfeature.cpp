#include "features/layoutfeature.h"

LayoutFeature::LayoutFeature() : KillerFeature(DocumentActive, true) {}

LayoutFeature::~LayoutFeature() = default;
