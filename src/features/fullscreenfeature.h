#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Full-screen mode of the main window.
class FullScreenFeature : public KillerFeature
{
    Q_OBJECT
public:
    FullScreenFeature();
    ~FullScreenFeature() override;
};
