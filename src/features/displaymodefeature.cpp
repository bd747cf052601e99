#include "features/displaymodefeature.h"

DisplayModeFeature::DisplayModeFeature() : KillerFeature(DocumentActive | Playing | Loading, true)
{
}

DisplayModeFeature::~DisplayModeFeature() = default;
