#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Full-screen mode of the main window.
class FullScreenFeature : public KillerFeature
{
    Q_OBJECT
public:
    FullScreenFeature();
    ~FullScreenFeature() override;
};
