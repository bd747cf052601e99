#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The tracks panel toggle.
class TracksWidgetFeature : public KillerFeature
{
    Q_OBJECT
public:
    TracksWidgetFeature();
    ~TracksWidgetFeature() override;
};
