#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Zoom of the score view.
class ZoomFeature : public KillerFeature
{
    Q_OBJECT
public:
    ZoomFeature();
    ~ZoomFeature() override;
};
