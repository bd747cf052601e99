#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The action log.
class FeatureLogFeature : public KillerFeature
{
    Q_OBJECT
public:
    FeatureLogFeature();
    ~FeatureLogFeature() override;
};
