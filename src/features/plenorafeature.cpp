#include "features/plenorafeature.h"

PlenoraFeature::PlenoraFeature() : KillerFeature(DocumentActive, true) {}

PlenoraFeature::~PlenoraFeature() = default;
