#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Page layout commands.
class LayoutFeature : public KillerFeature
{
    Q_OBJECT
public:
    LayoutFeature();
    ~LayoutFeature() override;
};
