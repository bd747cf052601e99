#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The about box.
class AboutDialogFeature : public KillerFeature
{
    Q_OBJECT
public:
    AboutDialogFeature();
    ~AboutDialogFeature() override;
};
