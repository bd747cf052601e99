#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Holds the page layout mode (5 at start); nothing reads it yet.
class LayoutFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit LayoutFeature(const FeatureServices& services);
    ~LayoutFeature() override;

    int mode() const { return m_mode; }
    // For this feature the framework's mask setter sets the layout mode: its availability stays
    // as constructed.
    void setAvailableContexts(int mode) override { setMode(mode); }

public slots:
    void setMode(int mode) { m_mode = mode; }

private:
    int m_mode = 5;
};
