/*
 * Forwards the feature's callbacks to the ZoomFeaturePrivate it creates and owns.
 */
#include "features/zoomfeature.h"

#include "features/zoomfeatureprivate.h"

ZoomFeature::ZoomFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing | Loading, true)
{
    m_d = std::make_unique<ZoomFeaturePrivate>(this);
}

// Defined here because the unique_ptr can only delete ZoomFeaturePrivate where its type is
// complete.
ZoomFeature::~ZoomFeature() = default;

void ZoomFeature::attachView(DocumentView* view)
{
    m_d->attachView(view);
}

void ZoomFeature::detachView(DocumentView* view)
{
    m_d->detachView(view);
}

void ZoomFeature::updateUi()
{
    m_d->updateZoom();
}

void ZoomFeature::setEnabled(bool) {}
