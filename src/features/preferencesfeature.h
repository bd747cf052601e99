#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The preferences dialog and the preference values others read. The values are read from the
// user settings once, when the feature is created; the setters write them back.
class PreferencesFeature : public KillerFeature
{
    Q_OBJECT
public:
    PreferencesFeature();
    ~PreferencesFeature() override;

    // Reads the kept preferences from the user settings.
    void loadSettings();

    // "SmoothCursor": the playing position is marked where it is (true) or at the beat.
    bool smoothCursor() const { return m_smoothCursor; }
    void setSmoothCursor(bool on);

private:
    bool m_smoothCursor = true;
};
