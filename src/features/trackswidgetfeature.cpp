#include "features/trackswidgetfeature.h"

TracksWidgetFeature::TracksWidgetFeature() : KillerFeature(DocumentActive | Playing | Loading, true)
{
}

TracksWidgetFeature::~TracksWidgetFeature() = default;
