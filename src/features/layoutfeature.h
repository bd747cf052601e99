#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Page layout commands.
class LayoutFeature : public KillerFeature
{
    Q_OBJECT
public:
    LayoutFeature();
    ~LayoutFeature() override;
};
