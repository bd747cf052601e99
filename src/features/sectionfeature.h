#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Navigation by score sections.
class SectionFeature : public KillerFeature
{
    Q_OBJECT
public:
    SectionFeature();
    ~SectionFeature() override;
};
