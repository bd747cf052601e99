#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Concert tone display.
class ConcertToneFeature : public KillerFeature
{
    Q_OBJECT
public:
    ConcertToneFeature();
    ~ConcertToneFeature() override;
};
