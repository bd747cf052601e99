#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Concert tone display.
class ConcertToneFeature : public KillerFeature
{
    Q_OBJECT
public:
    ConcertToneFeature();
    ~ConcertToneFeature() override;
};
