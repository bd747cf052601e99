#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <memory>

class ZoomFeaturePrivate;

// Zoom of the active score view: a transport-bar button that shows the zoom in percent and opens
// a menu of eleven factors and three fit modes. The button follows the view, the score's views
// and the main window's size. All state lives in ZoomFeaturePrivate. GUI thread only.
class ZoomFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit ZoomFeature(const FeatureServices& services);
    ~ZoomFeature() override;

    ZoomFeaturePrivate* d() const { return m_d.get(); }

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    // The button stays usable whatever the context.
    void setEnabled(bool on) override;

private:
    std::unique_ptr<ZoomFeaturePrivate> m_d;
};
