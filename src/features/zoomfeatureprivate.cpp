/*
 * Builds the zoom button and its menu and keeps both showing the active view's zoom. Score-view
 * events, the attached view's zoomChanged signal, main window resizes and a menu choice all lead
 * to updateZoom, which reads the zoom anew. A choice travels the other way, from openZoomMenu
 * through zoomFactorIndexChanged to the view. An entry's position in m_actions is its zoom index,
 * so the menu's order must match the view's numbering. m_score and m_document describe the
 * subscription and are set and cleared together.
 */
#include "features/zoomfeatureprivate.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurehost.h"
#include "features/displayhost.h"
#include "features/zoomfeature.h"
#include "kv/score.h"
#include "kv/scoreevents.h"
#include "renderer/kvrenderer.h"
#include "widgets/skinnedmenustylesheet.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPushButton>

#include <tuple>

namespace {

// The score events after which the shown view, and so its zoom, may have changed.
using ScoreViewEvents =
    std::tuple<kv::evt::ScoreViewActivated, kv::evt::ScoreViewAdded, kv::evt::ScoreViewRemoved,
               kv::evt::ScoreViewCleared, kv::evt::ScoreViewSwapped>;

const QString ButtonStyle =
    QStringLiteral("QPushButton { border: none; color: rgb(60,60,60); "
                   "background-image: url(:/barre_bas/icons/kv6/barre_bas/zoom.png); "
                   "padding-right: 7px; background-repeat:no-repeat; }\n"
                   "QPushButton:hover { border: none; color: rgb(90,90,90); "
                   "background-image: url(:/barre_bas/icons/kv6/barre_bas/zoom_over.png); }\n"
                   "QPushButton:pressed { "
                   "background-image: url(:/barre_bas/icons/kv6/barre_bas/zoom_pushed.png); }");

} // namespace

ZoomFeaturePrivate::ZoomFeaturePrivate(ZoomFeature* feature) : m_feature(feature)
{
    DisplayHost* host = feature->services().display;

    // Without a transport bar the button has no parent, and the destructor must delete it.
    m_button = new QPushButton(host ? host->transportBar() : nullptr);
    m_button->setStyleSheet(ButtonStyle);
    m_button->setMinimumSize(57, 19);
    m_button->setMaximumSize(57, 19);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setObjectName(QStringLiteral("zoom"));
    // Queued, so the click is fully handled before the menu opens: its exec() blocks until the
    // menu closes.
    connect(m_button, &QPushButton::clicked, this, &ZoomFeaturePrivate::openZoomMenu,
            Qt::QueuedConnection);

    m_menu = std::make_unique<QMenu>();
    m_menu->setStyleSheet(SkinnedMenuStyleSheet);
    m_group = new QActionGroup(this);
    // Exclusive, yet with room for no entry at all: a zoom off the table checks none.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QStringList texts;
    for (float factor : DocumentView::ZoomTable)
        texts.append(QStringLiteral("%1%").arg(double(factor) * 100.0, 0, 'f', 0));
    // The fit modes must follow the table's factors, since their indexes continue where the
    // table's end.
    texts << tr("Fit width") << tr("Fit height") << tr("Fit page");
    for (const QString& text : texts) {
        QAction* entry = m_menu->addAction(text);
        entry->setCheckable(true);
        m_group->addAction(entry);
        m_actions.append(entry);
    }

    if (QWidget* window = host ? host->mainWindow() : nullptr) {
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
    // The button reads 100% before the first view comes.
    updateZoom();
}

ZoomFeaturePrivate::~ZoomFeaturePrivate()
{
    // The window may outlive this object. If it went first, the QPointer is null and there is
    // nothing to remove.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    unsubscribe();
    // A button with a parent is left for that parent to delete.
    if (m_button && !m_button->parent())
        delete m_button;
}

bool ZoomFeaturePrivate::isFeatureEnabled() const
{
    return m_feature && m_feature->isEnabled();
}

// ---- Subscription -----------------------------------------------------------------------------

template <typename E>
void ZoomFeaturePrivate::onEvent(const E&)
{
    // What the event carries is not used; updateZoom asks the view for everything.
    if (isFeatureEnabled())
        updateZoom();
}

void ZoomFeaturePrivate::subscribe(Document* document)
{
    // The document and its score must not be null, which attachView checks beforehand.
    kv::Score* score = document->score();
    m_score = score;
    m_document = document;
    // The tuple serves as a list of types: each default-made event only supplies its type, and the
    // fold makes one connection per type.
    std::apply(
        [&](auto... event) { (score->signalContainer().connect<decltype(event)>(this), ...); },
        ScoreViewEvents{});
}

void ZoomFeaturePrivate::unsubscribe()
{
    if (!m_score)
        return;
    // The score is touched only while its document lives and still holds that same score.
    // Otherwise the pointer is just dropped.
    if (m_document && m_document->score() == m_score)
        std::apply(
            [&](auto... event) {
                (m_score->signalContainer().disconnect<decltype(event)>(this), ...);
            },
            ScoreViewEvents{});
    m_score = nullptr;
    m_document = nullptr;
}

void ZoomFeaturePrivate::attachView(DocumentView* view)
{
    kv::Score* score = view && view->document() ? view->document()->score() : nullptr;
    // A disabled feature or a view without a score leaves the current subscription in place.
    if (!isFeatureEnabled() || !score)
        return;
    // The old connections go first, so attaching again neither follows two scores nor connects the
    // same one twice.
    unsubscribe();
    subscribe(view->document());
    disconnect(m_viewZoom);
    m_viewZoom = connect(view, &DocumentView::zoomChanged, this, &ZoomFeaturePrivate::updateZoom);
}

void ZoomFeaturePrivate::detachView(DocumentView*)
{
    disconnect(m_viewZoom);
    if (isFeatureEnabled())
        unsubscribe();
}

// ---- Button and menu --------------------------------------------------------------------------

DocumentView* ZoomFeaturePrivate::activeView() const
{
    FeatureHost* host = m_feature->services().host;
    return host ? host->activeDocumentView() : nullptr;
}

void ZoomFeaturePrivate::updateZoom()
{
    if (!isFeatureEnabled())
        return;
    // Keeps the group from signalling while the check marks are set by code; the earlier blocking
    // state is restored at the end.
    const bool wasBlocked = m_group->blockSignals(true);
    // Without a view or renderer these values stand, and the button reads 100%.
    float zoom = 1.0f;
    int index = DocumentView::zoomIndexForFactor(1.0f);
    const DocumentView* view = activeView();
    if (view && view->renderer()) {
        index = view->zoomFactorIndex();
        zoom = view->renderer()->zoom();
        // Indexes beyond the table are the fit modes and stay as they are, so a fit entry remains
        // checked whatever zoom it results in.
        if (index >= 0 && index < int(DocumentView::ZoomTable.size())) {
            // The view's index may not match its real zoom. At 0.87, with no such factor in the
            // table, the looked-up entry differs, the index becomes FreeZoom, and the button reads
            // 87% with nothing checked. The comparison is exact, and the looked-up index must lie
            // inside the table because it is used unchecked.
            index = DocumentView::zoomIndexForFactor(zoom);
            if (DocumentView::ZoomTable[size_t(index)] != zoom)
                index = DocumentView::FreeZoom;
        }
    }
    // Six significant digits without trailing zeros: 1.0 gives 100% and a third gives 33.3333%.
    if (m_button)
        m_button->setText(QStringLiteral("%1%").arg(double(zoom) * 100.0, 0, 'g', 6));
    if (index >= 0 && index < m_actions.size()) {
        // The group unchecks the previous entry itself, so only the case without a match has to
        // clear one.
        m_actions[index]->setChecked(true);
    } else if (QAction* checked = m_group->checkedAction()) {
        checked->setChecked(false);
    }
    m_group->blockSignals(wasBlocked);
}

int ZoomFeaturePrivate::checkedIndex() const
{
    return int(m_actions.indexOf(m_group->checkedAction()));
}

void ZoomFeaturePrivate::openZoomMenu()
{
    // The menu opens only while a score is subscribed.
    if (!m_score || !m_button)
        return;
    const QPoint topLeft = m_button->mapToGlobal(QPoint(0, 0));
    // With the button's top at 800, a height of 19 and a menu 300 high, the menu starts at 519 and
    // ends at 819, level with the button's bottom edge.
    QAction* chosen = m_menu->exec(
        QPoint(topLeft.x(), topLeft.y() + m_button->height() - m_menu->sizeHint().height()));
    // Null means the menu was dismissed without a choice.
    if (!chosen)
        return;
    zoomFactorIndexChanged(int(m_actions.indexOf(chosen)));
    // Choosing an entry toggles its check mark, and choosing the checked one clears it. This sets
    // the marks from the view again even when the zoom did not change.
    updateZoom();
}

void ZoomFeaturePrivate::zoomFactorIndexChanged(int index)
{
    DocumentView* view = activeView();
    if (!isFeatureEnabled() || !view)
        return;
    // A zoom is a way of looking at the score, not a change of it: the document stays
    // unmodified.
    view->zoomFactorIndexChanged(index);
}

bool ZoomFeaturePrivate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateZoom();
    // The resize is only observed: the base implementation returns false, so the window still
    // receives it.
    return QObject::eventFilter(watched, event);
}
