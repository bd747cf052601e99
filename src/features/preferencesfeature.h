#pragma once

#include "app/featurecontext.h"
#include "app/killerfeature.h"

// The preferences dialog and the preference values others read.
class PreferencesFeature : public KillerFeature
{
    Q_OBJECT
public:
    PreferencesFeature();
    ~PreferencesFeature() override;
};
