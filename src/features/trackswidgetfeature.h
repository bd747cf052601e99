#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

class TracksControler;

// Keeps the tracks panel in step with the window: lays it out at the first update with a view
// and passes the document, playing and loading contexts on to it. It handles no keys.
// GUI thread only.
class TracksWidgetFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit TracksWidgetFeature(const FeatureServices& services);
    ~TracksWidgetFeature() override;

    bool isInitialised() const { return m_initialised; }

protected:
    void updateUi() override;
    void contextChanged(int context) override;

private:
    TracksControler* controler() const;

    bool m_initialised = false;
};
