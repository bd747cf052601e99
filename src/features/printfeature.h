#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Printing and print preview.
class PrintFeature : public KillerFeature
{
    Q_OBJECT
public:
    PrintFeature();
    ~PrintFeature() override;
};
