#include "features/zoomfeature.h"

ZoomFeature::ZoomFeature() : KillerFeature(DocumentActive | Playing | Loading, true) {}

ZoomFeature::~ZoomFeature() = default;
