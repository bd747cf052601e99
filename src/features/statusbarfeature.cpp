/*
 * Fills a row of status bar cells with the state of the active document, from page and bar to
 * tempo and engine load. Score events, style changes and context changes all lead to updateUi,
 * which resets the cells, shows or hides them, then refills them from the score cursor and the
 * conductor. Page layout changes take a shorter path that touches the page cell alone. attachView
 * remembers the score, renderer and stylesheet it connects to, so that detachView can undo those
 * links later. The playing flag, taken from the context, turns the state icons grey.
 */
#include "features/statusbarfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/notenameatcursor.h"
#include "features/statusbaritem.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/instrument.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvbarnumbering.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "widgets/customstatusbar.h"
#include "wyn/conductor.h"
#include "wyn/soundengine.h"
#include "wyn/tempomanager.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPixmap>

#include <algorithm>

namespace {

// Kept as resource paths, not pixmaps: these constants are initialised at program load, and a
// QPixmap needs a running GUI application.
const QString GreenImage = QStringLiteral(":/icons/kv6/status_bar/statusbar_green.png");
const QString OrangeImage = QStringLiteral(":/icons/kv6/status_bar/statusbar_orange.png");
const QString EngineImage = QStringLiteral(":/icons/kv6/status_bar/statusbar_wyn.png");
const QString MidiImage = QStringLiteral(":/icons/kv6/status_bar/statusbar_midi.png");
const QString SeparatorImage = QStringLiteral(":/icons/kv6/status_bar/statusbar_separator.png");

// Height in pixels shared by cells and separators, so that they line up.
constexpr int CellHeight = 20;

// A 2-pixel separator shown and hidden with the cell before it.
QLabel* makeSeparator()
{
    auto* separator = new QLabel;
    separator->setStyleSheet(QStringLiteral("QLabel {padding:2 0 0 0;}"));
    separator->setFixedSize(2, CellHeight);
    separator->setPixmap(QPixmap(SeparatorImage));
    return separator;
}

} // namespace

// A status bar passed in wins over the window's own. With neither, m_statusBar stays null and the
// cells live unparented, which is why its uses here test it. The format strings must be set before
// createItems, since that ends in resetItems, which formats texts with them.
StatusBarFeature::StatusBarFeature(const FeatureServices& services, CustomStatusBar* statusBar)
    : KillerFeature(services, DocumentActive | Playing, true), m_statusBar(statusBar)
{
    if (!m_statusBar)
        if (FeatureWindow* window = this->window())
            m_statusBar = window->customStatusBar();
    m_pageFormat = tr("Page %1/%2");
    m_loadFormat = tr("%1%");
    m_tempoFormat = tr("Tempo : %1%2");
    createItems();
}

StatusBarFeature::~StatusBarFeature()
{
    // Comes first, so that the score does not go on holding a subscription to a destroyed feature.
    unsubscribe();
    // Cells outside a status bar have no parent to delete them.
    for (StatusBarItem* cell : m_items)
        if (cell && !cell->parent()) {
            // The separator is reached through its cell, so it has to go before the cell does.
            delete cell->separator();
            delete cell;
        }
}

void StatusBarFeature::createItems()
{
    // One row per cell. The row index is also the Cell value used to index m_items, so the rows
    // and that enumeration must change together.
    struct Spec
    {
        // Width in pixels.
        int width;
        // Marked with QT_TR_NOOP for extraction and translated by tr() when the cell is made. Null
        // means no tip at this point; the bar completeness and note name cells get theirs during
        // updates, because it depends on the state shown.
        const char* toolTip;
        // False for the load icon, which forms one group with the load text after it, and for the
        // title, which ends the row.
        bool separator;
    };
    const Spec specs[CellCount] = {
        {90, QT_TR_NOOP("Page number / page count"), true},
        {90, QT_TR_NOOP("Track short name"), true},
        {90, QT_TR_NOOP("Current bar : bar count"), true},
        {70, nullptr, true},
        {90, QT_TR_NOOP("Playing progression"), true},
        {45, nullptr, true},
        {90, QT_TR_NOOP("Dynamic tempo"), true},
        {30, QT_TR_NOOP("WYN cpu load"), false},
        {30, QT_TR_NOOP("WYN cpu load"), true},
        {30, QT_TR_NOOP("Title - Artiste"), false},
    };
    for (int i = 0; i < CellCount; ++i) {
        auto* cell = new StatusBarItem(nullptr, QString(), specs[i].width, CellHeight);
        if (specs[i].toolTip)
            cell->setToolTip(tr(specs[i].toolTip));
        m_items[i] = cell;
        QLabel* separator = specs[i].separator ? makeSeparator() : nullptr;
        // Set even when null; the cell needs its separator to show and hide the two together.
        cell->setSeparator(separator);
        if (m_statusBar) {
            m_statusBar->insertItem(cell);
            if (separator)
                m_statusBar->insertItem(separator);
        }
    }
    m_items[LoadIcon]->setIconSize(QSize(37, 9));
    // A fixed-pitch font, together with the padding in updateWynLoad, keeps the figure from
    // shifting as it gains or loses digits.
    QFont courier(QStringLiteral("Courier"));
    courier.setPixelSize(11);
    m_items[LoadText]->setItemFont(courier);
    // The title takes the width left over by the other cells; showItems fixes the bar's spacer so
    // that the two do not compete for it.
    m_items[Title]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // triggered comes from user activation, not from setChecked(), so showItems reads the action's
    // state again through isLoadShown.
    if (FeatureWindow* window = this->window())
        if (window->ui() && window->ui()->actionWYNLoadInStatusBar)
            connect(window->ui()->actionWYNLoadInStatusBar, &QAction::triggered, this,
                    &StatusBarFeature::actionTriggered);
    connect(m_items[BarCompleteness], &StatusBarItem::onDoubleClick, this,
            &StatusBarFeature::_triggerTimeSignatureAction);
    // Needs every cell to exist, as it writes to them without testing.
    resetItems();
    // The green light drawn in the disabled style at its natural size, shown while playing, when
    // no verdict on the bar is given.
    m_greyIcon = QIcon(QIcon(GreenImage).pixmap(QPixmap(GreenImage).size(), QIcon::Disabled));
}

// ---- Cell texts -------------------------------------------------------------------------------

void StatusBarFeature::setPageNumber(int page, int count)
{
    m_items[Page]->setText(m_pageFormat.arg(page).arg(count));
}

// Both numbers are zero-padded to three digits: bar 7 of 42 reads "Bar 007 : 042".
void StatusBarFeature::updateBarNumber(int bar, int count)
{
    m_items[BarNumber]->setText(
        tr("Bar %1 : %2").arg(bar, 3, 10, QLatin1Char('0')).arg(count, 3, 10, QLatin1Char('0')));
}

// The left value is right-aligned and the right one, by its negative field width, left-aligned, so
// the colon stays in place for short values. The 'g' format drops trailing zeros: 4 reads "4" and
// 1.5 reads "1.5".
void StatusBarFeature::updateBarCompleteness(float left, float right)
{
    m_items[BarCompleteness]->setText(QStringLiteral("%1:%2")
                                          .arg(double(left), 2, 'g', 6, QLatin1Char(' '))
                                          .arg(double(right), -3, 'g', 6, QLatin1Char(' ')));
}

// Seconds are cut, not rounded, so 59.9 reads "59" and never "60". One minute and 5.7 seconds of a
// total of 3 minutes 20 read "1'05/3'20".
void StatusBarFeature::updatePlayingTimeProgression(int minutes, float seconds, int totalMinutes,
                                                    float totalSeconds)
{
    m_items[PlayingTime]->setText(
        QStringLiteral("%1'%2/%3'%4")
            .arg(minutes)
            .arg(static_cast<int>(seconds), 2, 10, QLatin1Char('0'))
            .arg(totalMinutes)
            .arg(static_cast<int>(totalSeconds), 2, 10, QLatin1Char('0')));
}

void StatusBarFeature::updateTempo(float tempo, int unit, float coefficient, float factor)
{
    float value = tempo * coefficient * factor;
    QString prefix;
    switch (unit) {
    case 1:
        prefix = QStringLiteral("e = ");
        value *= 2;
        break;
    case 2:
        prefix = QStringLiteral("q = ");
        break;
    case 3:
        prefix = QStringLiteral("q. = ");
        value /= 1.5f;
        break;
    case 4:
        prefix = QStringLiteral("h = ");
        value *= 0.5f;
        break;
    case 5:
        prefix = QStringLiteral("h. = ");
        value /= 3;
        break;
    default:
        prefix = QStringLiteral("??");
        break;
    }
    m_items[Tempo]->setText(m_tempoFormat.arg(prefix).arg(static_cast<int>(value)));
}

void StatusBarFeature::updateWynLoad(int percent)
{
    const int midi = wyn::SoundEngine::getInstance().isMidiEnabled() ? 1 : 0;
    // The icon is replaced only when the MIDI state differs from the one last shown, as this runs
    // on each update.
    if (midi != m_midiShown) {
        m_items[LoadIcon]->setIcon(QIcon(midi ? MidiImage : EngineImage));
        m_midiShown = midi;
    }
    // In "%1%" only %1 is a place marker; the last percent sign is printed as it stands.
    m_items[LoadText]->setText(m_loadFormat.arg(percent, 3, 10, QLatin1Char(' ')));
}

void StatusBarFeature::updatePageNumber()
{
    DocumentView* view = documentView();
    updatePageNumber(view ? view->scoreCursor() : nullptr);
}

// Reached from the renderer's sizeChanged. The test matters because updatePageNumber can show the
// page cell again, which would undo hideItems in a disabled feature.
void StatusBarFeature::pagesChanged()
{
    if (isEnabled())
        updatePageNumber();
}

// Pages mean something only in page display, so in other modes the cell goes away with its
// separator. It has to run after showItems, which shows the page cell regardless of mode. Without
// a valid track the cell reads 0/0.
void StatusBarFeature::updatePageNumber(const kv::ScoreCursor* cursor)
{
    DocumentView* view = documentView();
    KVRenderer* renderer = view ? view->renderer() : nullptr;
    if (!renderer || renderer->displayMode() != PageDisplay) {
        m_items[Page]->hideWithSeparator();
        return;
    }
    m_items[Page]->showWithSeparator();
    // The pages laid out so far: the cell follows a large score's layout without waiting for it.
    if (cursor && cursor->isTrackValid())
        setPageNumber(renderer->pageOfCursor(cursor), renderer->laidOutPageCount());
    else
        setPageNumber(0, 0);
}

// ---- Visibility -------------------------------------------------------------------------------

void StatusBarFeature::resetItems()
{
    setPageNumber(0, 0);
    m_items[TrackName]->setText(QStringLiteral("-"));
    updateBarNumber(0, 0);
    updateBarCompleteness(0, 0);
    updatePlayingTimeProgression(0, 0, 0, 0);
    m_items[NoteName]->setText(QStringLiteral("-"));
    // Unit 2 is the quarter, so an unset tempo reads "q = 0".
    updateTempo(0, 2, 1, 1);
    updateWynLoad(0);
    m_items[Title]->setText(QString());
}

// Without a window or its action there is no user choice to follow, and the load counts as shown.
bool StatusBarFeature::isLoadShown() const
{
    const FeatureWindow* window = this->window();
    const QAction* action =
        window && window->ui() ? window->ui()->actionWYNLoadInStatusBar : nullptr;
    return !action || action->isChecked();
}

void StatusBarFeature::showItems()
{
    for (Cell cell : {Page, TrackName, BarNumber, BarCompleteness, PlayingTime, NoteName, Tempo})
        m_items[cell]->showWithSeparator();
    // The two load cells follow the user's choice, so they are left out of the loop above.
    actionTriggered(isLoadShown());
    m_items[Title]->showWithSeparator();
    if (m_statusBar) {
        m_statusBar->setSpacerPolicy(QSizePolicy::Fixed);
        m_statusBar->layout()->invalidate();
        // The library page keeps the bar hidden, also while the update that follows the
        // switch to it still runs with the cells enabled.
        if (!(context() & LibraryShown))
            m_statusBar->show();
    }
}

// Hides the cells but not the bar itself. The spacer then expands to fill the room the title cell
// gave up.
void StatusBarFeature::hideItems()
{
    for (StatusBarItem* cell : m_items)
        if (cell)
            cell->hideWithSeparator();
    if (m_statusBar) {
        m_statusBar->setSpacerPolicy(QSizePolicy::Expanding);
        m_statusBar->layout()->invalidate();
    }
}

void StatusBarFeature::actionTriggered(bool checked)
{
    for (Cell cell : {LoadIcon, LoadText}) {
        if (checked)
            m_items[cell]->showWithSeparator();
        else
            m_items[cell]->hideWithSeparator();
    }
}

// ---- Feature framework ------------------------------------------------------------------------

void StatusBarFeature::attachView(DocumentView* view)
{
    // The stylesheet and renderer are kept in members because detachView disconnects from what was
    // really connected, not from what its view holds by then.
    if (view && view->renderer() && view->renderer()->stylesheet()) {
        m_watchedStylesheet = view->renderer()->stylesheet();
        connect(m_watchedStylesheet, &KVRendererStylesheet::styleChanged, this,
                &StatusBarFeature::_styleChanged);
    }
    if (KVRenderer* renderer = view ? view->renderer() : nullptr) {
        m_watchedRenderer = renderer;
        connect(renderer, &KVRenderer::sizeChanged, this, &StatusBarFeature::pagesChanged,
                Qt::UniqueConnection);
    }
    // Drops the subscriptions to a previous score first, so that at most one score reports here.
    unsubscribe();
    if (Document* document = view ? view->document() : nullptr) {
        if (kv::Score* score = document->score()) {
            score->signalContainer().connect<kv::evt::ScoreChanged>(this);
            score->signalContainer().connect<kv::evt::AutomationChanged>(this);
            m_subscribedScore = score;
            m_subscribedDocument = document;
        }
    }
}

// Can be called repeatedly: the pointers are cleared at the end, and a second call finds nothing
// to do. The comparison with the document's present score also keeps a replaced score from being
// touched through an old pointer.
void StatusBarFeature::unsubscribe()
{
    // A document deleted since takes its score, and the subscriptions, with it.
    if (m_subscribedScore && m_subscribedDocument &&
        m_subscribedDocument->score() == m_subscribedScore) {
        m_subscribedScore->signalContainer().disconnect<kv::evt::ScoreChanged>(this);
        m_subscribedScore->signalContainer().disconnect<kv::evt::AutomationChanged>(this);
    }
    m_subscribedScore = nullptr;
    m_subscribedDocument = nullptr;
}

void StatusBarFeature::detachView(DocumentView*)
{
    if (m_watchedStylesheet)
        disconnect(m_watchedStylesheet, nullptr, this, nullptr);
    m_watchedStylesheet = nullptr;
    if (m_watchedRenderer)
        disconnect(m_watchedRenderer, nullptr, this, nullptr);
    m_watchedRenderer = nullptr;
    unsubscribe();
    const FeatureWindow* window = this->window();
    // When another document view is active the cells stay as they are for it to fill; they are
    // blanked only once no view is left.
    if (!window || !window->activeDocumentView()) {
        resetItems();
        hideItems();
    }
}

// The playing flag must be set before updateUi, which picks the icons by it. updateUi can still
// hide the bar afterwards, when the window is full screen.
void StatusBarFeature::contextChanged(int context)
{
    if (m_statusBar)
        m_statusBar->setVisible(!(context & LibraryShown));
    m_playing = (context & Playing) != 0;
    updateUi();
}

// Enabling does nothing here: the cells come back with the next updateUi, which returns early
// while the feature is disabled.
void StatusBarFeature::setEnabled(bool on)
{
    if (on)
        return;
    resetItems();
    hideItems();
}

void StatusBarFeature::updateUi()
{
    if (!isEnabled())
        return;
    // Resetting first gives defined texts to the cells that a later early return or an invalid
    // cursor leaves unfilled.
    resetItems();
    const FeatureWindow* window = this->window();
    // Full screen hides the whole bar and leaves the cells' visibility alone. The bar returns
    // through showItems on a later update.
    if (window && window->isWindowFullScreen()) {
        if (m_statusBar)
            m_statusBar->hide();
        return;
    }
    DocumentView* view = window ? window->activeDocumentView() : documentView();
    Document* document = view ? view->document() : nullptr;
    kv::Score* score = document ? document->score() : nullptr;
    if (!score) {
        hideItems();
        return;
    }
    showItems();
    const kv::ScoreCursor* cursor = score->cursor();
    updatePageNumber();
    if (cursor && cursor->isTrackValid()) {
        // showBarCompleteness and the track calls use the cursor's bar and track without null
        // tests, so they depend on these two checks.
        if (cursor->isBarValid()) {
            updateBarNumber(KVBarNumbering::numberOfIndex(score->masterTrack(), cursor->barIndex()),
                            cursor->track()->barCount());
            showBarCompleteness(*cursor);
            m_items[TrackName]->setText(QString::fromStdString(cursor->track()->shortName()));
        } else {
            // Also overwrites the page text that updatePageNumber has just set.
            for (Cell cell : {BarNumber, Page, BarCompleteness, TrackName})
                m_items[cell]->setText(QStringLiteral("--"));
        }
        const bool drums =
            (cursor->type() & (kv::Instrument::Unpitched | kv::Instrument::DrumKitType)) != 0;
        // Set on each update, because the cursor may have moved between a drum track and a pitched
        // one.
        m_items[NoteName]->setFixedWidth(drums ? 150 : 45);
        m_items[NoteName]->setText(noteNameAtCursor(view));
        if (m_playing) {
            m_items[NoteName]->setIcon(m_greyIcon);
            m_items[NoteName]->setToolTip(QString());
        } else {
            m_items[NoteName]->setIcon(QIcon(GreenImage));
            m_items[NoteName]->setToolTip(tr("No Error(s)"));
        }
    }
    const QString title = QString::fromStdString(score->property(kv::ScoreProperty::Title));
    const QString artist = QString::fromStdString(score->property(kv::ScoreProperty::Artist));
    // The dash appears only between two non-empty parts, so a lone title or artist stands by
    // itself.
    const QString separator =
        !title.isEmpty() && !artist.isEmpty() ? QStringLiteral(" - ") : QString();
    // One arg() call with three strings substitutes them in a single pass, so a title containing
    // "%2" is not expanded again, as it would be with chained calls.
    m_items[Title]->setText(QStringLiteral("%1%2%3").arg(title, separator, artist));

    const wyn::Conductor* conductor = document->conductor();
    // Without a conductor the time, tempo and load cells keep their reset values.
    if (!conductor)
        return;
    int minutes = 0;
    float seconds = 0;
    int totalMinutes = 0;
    float totalSeconds = 0;
    conductor->getCurrentPosition(minutes, seconds);
    conductor->getScoreLen(totalMinutes, totalSeconds);
    updatePlayingTimeProgression(minutes, seconds, totalMinutes, totalSeconds);
    if (cursor && cursor->isBarValid())
        showTempoAtCursor(*cursor, *conductor);
    // The load arrives as a fraction: 0.25 is shown as 25.
    updateWynLoad(static_cast<int>(conductor->cpuLoad() * 100));
}

// Needs a valid bar. Compares the length of the cursor's voice with the metre and shows it as
// text, icon and tool tip. With 1.5 quarters in a 6/8 bar, the left value is 1.5 * 8 / 6 = 2 and
// the right one 4 * 6 / 8 = 3.
void StatusBarFeature::showBarCompleteness(const kv::ScoreCursor& cursor)
{
    const kv::Bar* bar = cursor.bar();
    const kv::Voice* voice = bar->voice(cursor.voiceIndex());
    utils::rational filled = voice ? voice->totalLength() : utils::rational();
    // An empty voice reads empty, whatever is about to be typed.
    if (!cursor.isBeatValid() && voice && !voice->isEmpty())
        filled += cursor.nextInsertRhythm().getLength();
    const kv::TimeSignature& metre = cursor.masterBar()->timeSignature();
    const double n = metre.numerator();
    const double d = metre.denominator();
    // A full bar reads 4 on the left whatever its metre; the right is its length in quarters.
    updateBarCompleteness(static_cast<float>(filled.toDouble() * d / n),
                          static_cast<float>(4 * n / d));

    StatusBarItem* cell = m_items[BarCompleteness];
    if (m_playing) {
        cell->setIcon(m_greyIcon);
        cell->setToolTip(QString());
    } else if (bar->isEmpty()) {
        cell->setIcon(QIcon(OrangeImage));
        cell->setToolTip(tr("Empty bar"));
    } else if (filled == metre.duration()) {
        cell->setIcon(QIcon(GreenImage));
        cell->setToolTip(tr("Complete bar"));
    } else {
        cell->setIcon(QIcon(OrangeImage));
        cell->setToolTip(filled < metre.duration() ? tr("Incomplete bar") : tr("Overfull bar"));
    }
}

// Looks for the tempo automation in force at the cursor and falls back to the tempo manager. With
// neither, the cell keeps its reset text.
void StatusBarFeature::showTempoAtCursor(const kv::ScoreCursor& cursor,
                                         const wyn::Conductor& conductor)
{
    const float coefficient = conductor.getTempoCoeff() * conductor.speedTrainerCurrentFactor();
    const wyn::TempoManager* manager = conductor.tempoManager();
    const float factor = manager ? static_cast<float>(manager->factor()) : 1.0f;
    const utils::rational length = cursor.masterBar()->theoricDuration();
    // The cursor's place as a share of the bar: an offset of 2 in a bar of length 4 gives 0.5. An
    // overfull bar could pass 1, hence the cap, and a bar of zero length gives 0 instead of a
    // division by zero.
    const double position =
        length > 0 ? std::min(1.0, (cursor.beatDrawingOffset() / length).toDouble()) : 0.0;
    const kv::MasterTrack* master = cursor.parentScore()->masterTrack();
    if (const kv::Automation* tempo = master->automations().activeAutomation(
            kv::Automation::Tempo, cursor.barIndex(), position)) {
        // updateTempo expects quarters. A tempo of 60 in a unit worth two quarters becomes 120
        // here, and updateTempo halves it again for unit 4. If the factor is not positive, the
        // value is passed on unconverted.
        const double perQuarter = kv::Automation::unitFactor(tempo->unit());
        const double quarters = perQuarter > 0 ? tempo->value() * perQuarter : tempo->value();
        updateTempo(static_cast<float>(quarters), tempo->unit(), coefficient, factor);
    } else if (manager) {
        updateTempo(static_cast<float>(static_cast<int>(manager->tempo())), manager->unit(),
                    coefficient, factor);
    }
}

void StatusBarFeature::onEvent(const kv::evt::ScoreChanged&)
{
    updateUi();
}

void StatusBarFeature::onEvent(const kv::evt::AutomationChanged&)
{
    updateUi();
}

void StatusBarFeature::_styleChanged()
{
    updateUi();
}

void StatusBarFeature::_triggerTimeSignatureAction() {}
