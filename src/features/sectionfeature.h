#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Navigation by score sections.
class SectionFeature : public KillerFeature
{
    Q_OBJECT
public:
    SectionFeature();
    ~SectionFeature() override;
};
