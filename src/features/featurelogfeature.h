#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The action log.
class FeatureLogFeature : public KillerFeature
{
    Q_OBJECT
public:
    FeatureLogFeature();
    ~FeatureLogFeature() override;
};
