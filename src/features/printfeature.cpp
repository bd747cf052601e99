#include "features/printfeature.h"

PrintFeature::PrintFeature() : KillerFeature(DocumentActive, true) {}

PrintFeature::~PrintFeature() = default;
