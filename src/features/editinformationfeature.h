#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The score information panel.
class EditInformationFeature : public KillerFeature
{
    Q_OBJECT
public:
    EditInformationFeature();
    ~EditInformationFeature() override;
};
