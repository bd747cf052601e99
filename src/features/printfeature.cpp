/*
 * Prepares a printer from the score's page set-up and passes it to the document view, which does
 * the painting. Preview and print both start from makePrinter() and both end in
 * DocumentView::print(), so they share paper, orientation and page range. Printing also records
 * the score cursor's place before the dialog and restores it afterwards. The modal dialogs run an
 * event loop, so print() checks again that the view still exists before it goes on.
 */
#include "features/printfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displayhost.h"
#include "kv/bar.h"
#include "kv/pagesetup.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/kvrenderer.h"

#include <QAction>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <initializer_list>

namespace {

// Where the score cursor stood, by indices: the score may change while a dialog runs.
struct CursorPlace
{
    // The defaults stand for "no place". placeOf() fills the members by position, so their order
    // must stay track, staff, bar, voice, beat.
    int track = -1;
    int staff = 0;
    int bar = -1;
    int voice = 0;
    int beat = -1;
};

// A beat of -1 records that the cursor stood on no valid beat; putBack() then returns to the bar
// alone.
CursorPlace placeOf(const kv::ScoreCursor& cursor)
{
    return {cursor.trackIndex(), cursor.staffIndex(), cursor.barIndex(), cursor.voiceIndex(),
            cursor.isBeatValid() ? cursor.beatIndex() : -1};
}

// Walks down from score to beat by the kept indices, and a null at one level makes the rest null.
// With track 1, bar 11 and beat 3 kept, the cursor returns to that beat if it is still found, else
// to track 1, bar 11.
void putBack(kv::ScoreCursor& cursor, const CursorPlace& place)
{
    const kv::Score* score = cursor.parentScore();
    const kv::Track* track = score ? score->track(place.track) : nullptr;
    const kv::Bar* bar = track ? track->bar(place.bar, place.staff) : nullptr;
    const kv::Voice* voice = bar ? bar->voice(place.voice) : nullptr;
    if (kv::Beat* beat = voice && place.beat >= 0 ? voice->beat(place.beat) : nullptr)
        cursor.moveToBeat(beat);
    else
        cursor.moveToTrackAndBarIndex(place.track, place.bar, false);
}

// Null entries are skipped: the callers pass guarded pointers, which become null once an action is
// destroyed.
void enableActions(std::initializer_list<QAction*> actions, bool on)
{
    for (QAction* action : actions)
        if (action)
            action->setEnabled(on);
}

void registerShortcut(DisplayHost* host, QAction* action, const QKeySequence& keys,
                      Qt::ShortcutContext context)
{
    if (host && action)
        host->registerShortcut(action, keys, context);
}

} // namespace

// The action pointers stay null when the window or its form is missing, and each use checks for
// that. F8 works from whichever window of the application is active, Ctrl+P only from the action's
// own window.
PrintFeature::PrintFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    const FeatureWindow* host = window();
    if (const Ui::KorvalinWindow* form = host ? host->ui() : nullptr) {
        m_printAction = form->actionFilePrint;
        m_previewAction = form->actionFilePrintPreview;
        m_pageSetupAction = form->actionFilePageSetup;
    }
    if (m_previewAction) {
        m_previewAction->setWhatsThis(tr("Print preview of active score"));
        connect(m_previewAction, &QAction::triggered, this, &PrintFeature::preview);
        registerShortcut(services.display, m_previewAction, QKeySequence(Qt::Key_F8),
                         Qt::ApplicationShortcut);
    }
    if (m_printAction) {
        m_printAction->setWhatsThis(tr("Print active score"));
        registerShortcut(services.display, m_printAction, QKeySequence(Qt::CTRL | Qt::Key_P),
                         Qt::WindowShortcut);
        connect(m_printAction, &QAction::triggered, this, &PrintFeature::print);
    }
}

PrintFeature::~PrintFeature() = default;

std::unique_ptr<QPrinter> PrintFeature::makePrinter() const
{
    const DocumentView* view = documentView();
    if (!view)
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const kv::Score* score = view->document() ? view->document()->score() : nullptr;
    if (const kv::ScoreModel* model = score ? score->modelPrivate() : nullptr) {
        // Without a positive width and height the printer keeps its default paper. An orientation
        // of 1 means landscape and other values give portrait. A sheet of 210 by 297 mm is
        // recognised as A4 by QPageSize.
        const kv::PageSetup& setup = model->pageSetup();
        // The pages are laid out on the score's paper: offer the same paper.
        if (setup.paperWidth > 0 && setup.paperHeight > 0)
            printer->setPageSize(
                QPageSize(QSizeF(setup.paperWidth, setup.paperHeight), QPageSize::Millimeter));
        printer->setPageOrientation(setup.orientation == 1 ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
    }
    // With no renderer or no pages the range stays unset, and print() sees that as toPage() below
    // 1.
    const int pages = view->renderer() ? view->renderer()->pageCount() : 0;
    if (pages >= 1)
        printer->setFromTo(1, pages);
    return printer;
}

void PrintFeature::pageSetup() {}

void PrintFeature::preview()
{
    DocumentView* view = documentView();
    std::unique_ptr<QPrinter> printer = makePrinter();
    if (!view || !printer)
        return;
    // The dialog uses the printer without owning it, so the printer is declared first and
    // destroyed last. paintRequested can fire repeatedly, for instance after a change of paper in
    // the preview, and each time the view paints the pages anew.
    QPrintPreviewDialog dialog(printer.get(), view->window());
    connect(&dialog, &QPrintPreviewDialog::paintRequested, view, &DocumentView::print);
    dialog.exec();
}

void PrintFeature::print()
{
    // A guarded pointer, because the view can be destroyed while the dialog's event loop runs.
    QPointer<DocumentView> view = documentView();
    std::unique_ptr<QPrinter> printer = makePrinter();
    if (!view || !printer)
        return;
    const kv::ScoreCursor* cursor = view->scoreCursor();
    const CursorPlace kept = cursor ? placeOf(*cursor) : CursorPlace();
    // Opens the dialog with the page range option chosen, filled with 1 to the page count set by
    // makePrinter().
    printer->setPrintRange(QPrinter::PageRange);

    QPrintDialog dialog(printer.get(), view->window());
    dialog.setWindowTitle(tr("Print Active Score"));
    dialog.setWindowModality(Qt::WindowModal);
    if (printer->toPage() >= 1)
        dialog.setMinMax(1, printer->toPage());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The view may have been closed while the dialog ran.
    if (!view)
        return;
    if (accepted) {
        // Set after the dialog, so these values replace the resolution and colour mode chosen
        // there.
        printer->setResolution(1200);
        printer->setColorMode(QPrinter::GrayScale);
        view->print(printer.get());
    }
    // Runs after a cancel too. The old pointer is only compared, not followed: if the view now has
    // another cursor object, the kept indices do not belong to it.
    if (kv::ScoreCursor* current = view->scoreCursor(); current && cursor == current)
        putBack(*current, kept);
}

// ---- Views and actions ------------------------------------------------------------------------

void PrintFeature::attachView(DocumentView*)
{
    if (isEnabled())
        enableActions({m_pageSetupAction, m_previewAction, m_printAction}, true);
}

void PrintFeature::detachView(DocumentView*)
{
    if (isEnabled())
        enableActions({m_pageSetupAction, m_previewAction, m_printAction}, false);
}

// Turning on is ignored while the window has no active document view; turning off takes effect
// regardless.
void PrintFeature::setEnabled(bool on)
{
    const FeatureWindow* host = window();
    if (on && !(host && host->activeDocumentView()))
        return;
    enableActions({m_previewAction, m_printAction}, on);
}
