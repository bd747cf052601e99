/*
 * Keeps a feature's enabled state, context and attached view in step. Context, enable and view
 * requests all change the view through follow(), the one place that assigns m_view, so an old view
 * is detached before a new one is attached. Subclasses act through the empty hooks at the end.
 */
#include "featurekit/killerfeature.h"

#include "document/documentview.h"
#include "featurekit/featurehost.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "widgets/messagepresenter.h"

KillerFeature::KillerFeature(const FeatureServices& services, int availability, bool enabled)
    : QObject(services.host ? services.host->featureParent() : nullptr), m_services(services),
      m_availability(availability), m_enabled(enabled)
{
}

KillerFeature::~KillerFeature()
{
    // detachView is not called here: a subclass's override can no longer be reached from this
    // destructor.
    disconnect(m_viewDeletion);
}

FeatureWindow* KillerFeature::window() const
{
    return m_services.host ? m_services.host->featureWindow() : nullptr;
}

QAction* KillerFeature::windowAction(WindowAction member) const
{
    FeatureWindow* host = window();
    Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    return form ? form->*member : nullptr;
}

MessagePresenter& KillerFeature::messages() const
{
    return m_services.messages ? *m_services.messages : MessagePresenter::none();
}

bool KillerFeature::isEnabled() const
{
    return m_enabled;
}

void KillerFeature::enable(bool on)
{
    if (on && !isAvailableIn(context()))
        return;
    if (m_enabled == on)
        return;
    // setDocumentView only accepts while enabled.
    m_enabled = true;
    if (on) {
        setDocumentView(m_services.host ? m_services.host->activeDocumentView() : nullptr);
    } else if (m_view) {
        follow(nullptr);
    }
    // Stored only after the view has been switched, so setEnabled() and updateUi() see the final
    // state.
    m_enabled = on;
    setEnabled(on);
    if (m_view)
        updateUi();
}

void KillerFeature::setContext(int newContext)
{
    if (newContext == context())
        return;
    const bool available = isAvailableIn(newContext);
    // Must be stored before enable(), which checks availability against context().
    m_context = newContext;
    contextChanged(newContext);
    enable(available);
    // enable() may have called updateUi() already, so one context change can run it twice.
    if (m_view)
        updateUi();
}

bool KillerFeature::isAvailableIn(int ctx) const
{
    // A mask of DocumentActive | Playing is 3: Playing gives 3 & 2 = 2, available; Loading gives 3
    // & 4 = 0, not available.
    return (m_availability & ctx) != 0;
}

void KillerFeature::setAvailableContexts(int mask)
{
    m_availability = mask;
}

int KillerFeature::context() const
{
    return m_context;
}

bool KillerFeature::filterEvent(QEvent*)
{
    return false;
}

void KillerFeature::setDocumentView(DocumentView* newView)
{
    if (newView == m_view || !m_enabled)
        return;
    follow(newView);
}

void KillerFeature::follow(DocumentView* view)
{
    if (m_view) {
        disconnect(m_viewDeletion);
        detachView(m_view);
    }
    m_view = view;
    if (m_view) {
        m_viewDeletion = connect(m_view, &DocumentView::aboutToBeDeleted, this,
                                 [this](DocumentView* deleted) { viewDeleted(deleted); });
        attachView(m_view);
    }
}

void KillerFeature::viewDeleted(DocumentView* view)
{
    if (view == m_view)
        follow(nullptr);
}

void KillerFeature::refresh()
{
    if (m_enabled && m_view)
        updateUi();
}

void KillerFeature::attachView(DocumentView*) {}
void KillerFeature::detachView(DocumentView*) {}
void KillerFeature::updateUi() {}
void KillerFeature::contextChanged(int) {}
void KillerFeature::setEnabled(bool) {}
