#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Keeps the score view free of leftover drawing.
class AntiStripFeature : public KillerFeature
{
    Q_OBJECT
public:
    AntiStripFeature();
    ~AntiStripFeature() override;
};
