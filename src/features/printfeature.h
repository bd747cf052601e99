#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// Printing and print preview.
class PrintFeature : public KillerFeature
{
    Q_OBJECT
public:
    PrintFeature();
    ~PrintFeature() override;
};
