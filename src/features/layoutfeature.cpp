/*
 * Passes the framework its context mask; the mode is handled in the header.
 */
#include "features/layoutfeature.h"

LayoutFeature::LayoutFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
}

LayoutFeature::~LayoutFeature() = default;
