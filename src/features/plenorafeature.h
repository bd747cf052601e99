#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The online library panel toggle.
class PlenoraFeature : public KillerFeature
{
    Q_OBJECT
public:
    PlenoraFeature();
    ~PlenoraFeature() override;
};
