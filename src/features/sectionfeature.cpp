#include "features/sectionfeature.h"

SectionFeature::SectionFeature() : KillerFeature(DocumentActive | Playing, true) {}

SectionFeature::~SectionFeature() = default;
