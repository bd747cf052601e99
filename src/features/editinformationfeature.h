#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The score information panel.
class EditInformationFeature : public KillerFeature
{
    Q_OBJECT
public:
    EditInformationFeature();
    ~EditInformationFeature() override;
};
