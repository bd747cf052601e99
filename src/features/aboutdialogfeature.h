#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The about box.
class AboutDialogFeature : public KillerFeature
{
    Q_OBJECT
public:
    AboutDialogFeature();
    ~AboutDialogFeature() override;
};
