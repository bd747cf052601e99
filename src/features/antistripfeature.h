#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Registers every effect model of the effects library with its factory when the window's
// features are created, before any document builds an effects chain.
class AntiStripFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit AntiStripFeature(const FeatureServices& services);
    ~AntiStripFeature() override;
};
