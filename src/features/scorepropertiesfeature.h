#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The score properties dialog.
class ScorePropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    ScorePropertiesFeature();
    ~ScorePropertiesFeature() override;
};
