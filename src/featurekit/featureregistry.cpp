/*
 * Passes context, view, refresh and event broadcasts from the window on to its features, in
 * ascending id order. Each broadcast walks a copy of the id table, so a feature that calls
 * insert() or clear() does not disturb the running loop. Both view broadcasts end in
 * setContext(DocumentActive) when there is a view.
 */
#include "featurekit/featureregistry.h"

#include "featurekit/featurecontext.h"
#include "featurekit/featurehost.h"
#include "featurekit/keyboardinputfeature.h"

FeatureRegistry::FeatureRegistry(const FeatureServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_host(services.host)
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(50);
    connect(&m_refreshTimer, &QTimer::timeout, this, &FeatureRegistry::delayedUpdateUi);
}

FeatureRegistry::~FeatureRegistry() = default;

void FeatureRegistry::setContext(int context)
{
    // A context set from inside the loop below is dropped, not queued, so one broadcast never
    // overtakes another.
    if (m_broadcasting)
        return;
    m_broadcasting = true;
    m_host->applyContext(context);
    const auto snapshot = m_idToFeature;
    for (KillerFeature* f : snapshot)
        f->setContext(context);
    if (context == DocumentActive)
        m_host->focusActiveRenderer();
    m_broadcasting = false;
}

void FeatureRegistry::changeActiveView(DocumentView* view)
{
    const auto snapshot = m_idToFeature;
    for (KillerFeature* f : snapshot) {
        // Must come before setDocumentView, which ignores a disabled feature.
        f->enable(true);
        f->setDocumentView(view);
    }
    if (view)
        setContext(DocumentActive);
    scheduleRefresh();
}

void FeatureRegistry::attachFeaturesToActiveView()
{
    DocumentView* view = m_host->activeDocumentView();
    const auto snapshot = m_idToFeature;
    for (KillerFeature* f : snapshot)
        f->setDocumentView(view);
    if (view)
        setContext(DocumentActive);
}

void FeatureRegistry::updateUi(bool immediately)
{
    m_host->clearCurrentBarMessages();
    if (immediately) {
        m_refreshTimer.stop();
        delayedUpdateUi();
    } else {
        scheduleRefresh();
    }
}

void FeatureRegistry::scheduleRefresh()
{
    // start() on a running timer restarts it: requests at 0, 30 and 60 ms give one refresh, at 110
    // ms.
    m_refreshTimer.start(50);
}

void FeatureRegistry::delayedUpdateUi()
{
    DocumentView* view = m_host->activeDocumentView();
    // The timer fires later than the request, so the view may have left the window's tabs by then.
    if (!view || !m_host->hasOpenView(view))
        return;
    const auto snapshot = m_idToFeature;
    for (KillerFeature* f : snapshot)
        f->refresh();
}

bool FeatureRegistry::filterEvent(QObject* watched, QEvent* event)
{
    DocumentView* view = m_host->activeDocumentView();
    if (m_host->isTransportAction(watched)) {
        if (!view)
            return true; // no document: swallow the shortcut
        KeyboardInputFeature* keyboard = feature<KeyboardInputFeature>();
        return keyboard ? keyboard->filterEvent(event) : false;
    }
    if (view && watched && watched == m_host->activeRenderer()) {
        const auto snapshot = m_idToFeature;
        for (KillerFeature* f : snapshot) {
            // The first feature that consumes the event hides it from those with higher ids.
            if (f->filterEvent(event))
                return true;
        }
    }
    return false;
}

void FeatureRegistry::clear()
{
    m_refreshTimer.stop();
    m_idToFeature.clear();
}
