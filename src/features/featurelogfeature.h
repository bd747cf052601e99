#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Writes a line to the core library's command-stack log for each triggered window action, so
// that the log records the user's commands beside the documents opened and the banks installed.
// Only the actions that exist when the feature is created are followed. GUI thread only.
class FeatureLogFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit FeatureLogFeature(const FeatureServices& services);
    ~FeatureLogFeature() override;

public slots:
    // "ACTION TRIGGERED (true ) name" or "(false) name"; nothing for an unnamed action.
    void logActionTriggered(bool checked);
    // "ACTION TOGGLED   (true ) name"; connected to nothing.
    void logActionToggled(bool checked);

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;

private:
    void writeLine(const QString& format, bool checked);

    DocumentView* m_view = nullptr;
};
