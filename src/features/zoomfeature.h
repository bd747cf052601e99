#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Zoom of the score view.
class ZoomFeature : public KillerFeature
{
    Q_OBJECT
public:
    ZoomFeature();
    ~ZoomFeature() override;
};
