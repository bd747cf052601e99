#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The tracks panel toggle.
class TracksWidgetFeature : public KillerFeature
{
    Q_OBJECT
public:
    TracksWidgetFeature();
    ~TracksWidgetFeature() override;
};
