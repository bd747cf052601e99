#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The score properties dialog.
class ScorePropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    ScorePropertiesFeature();
    ~ScorePropertiesFeature() override;
};
