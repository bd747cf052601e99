/*
 * Shows one track of the score as a row with name, icon, solo, mute and view buttons, and volume
 * and pan controls. The row has two sources: the score it is attached to supplies playback state
 * and automations through events, while the sound engine's channel strip, found by track index, is
 * what the two controls are bound to. Clicks go to the score or the controller, and the buttons
 * are then set to match the outcome. Playback states decide whether automated controls can be
 * operated. Detaching cuts the score's events and the button clicks together, and must happen
 * while the score still exists.
 */
#include "playback/trackview.h"

#include "document/document.h"
#include "document/documentview.h"
#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/effect.h"
#include "kv/instrument.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/threeslicepixmap.h"
#include "playback/tracksbagheader.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"
#include "playback/volumeslider.h"
#include "renderer/kvrenderer.h"
#include "widgets/rotaryslider.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/musician.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Parameter numbers that setTrackIndex() hands to setEffect() together with the channel strip.
constexpr int PanParameter = 11;
constexpr int VolumeParameter = 12;
constexpr int ControlY = 3;
// The row is filled from left to right without overlap: the view button ends at 253 + 15 = 268,
// the volume control starts at 269, and the pan knob ends at 366 + 27 = 393, inside the row width
// of 407 - 12 = 395.
constexpr int VolumeX = 269;
constexpr QRect PanGeometry{366, ControlY, 27, 17};
constexpr QPoint IconPosition{13, 3};
// Playback states of a track in the score.
constexpr int SoloState = 1;
constexpr int MuteState = 2;

QString image(const char* name)
{
    return QStringLiteral(":/icons/kv6/tracks/") + QLatin1String(name);
}

// A single automation does not count: it takes at least two of the type, and the type must not be
// bypassed.
bool isAutomated(const kv::AutomationContainer& automations, int type)
{
    return automations.hasMoreThanOneAutomation(type) && !automations.isTypeBypassed(type);
}

} // namespace

// Returns null when there is no score or no track at this index, so callers must check the result.
// The row is attached to the score first and then takes over the track's solo, mute and sound bank
// state.
TrackView* TrackView::create(TracksControler* controller, kv::Score* score, int track,
                             QWidget* parent)
{
    const kv::Track* t = score ? score->track(track) : nullptr;
    if (!t)
        return nullptr;
    const auto& rgb = t->color();
    const QString icon = image(t->instrument()->smallIcon().c_str());
    auto* row = new TrackView(parent, controller, track, QString::fromStdString(t->name()), icon,
                              qRgb(rgb[0], rgb[1], rgb[2]));
    row->setScore(score);
    row->setSoloChecked(t->playbackState() == SoloState);
    row->setMuteChecked(t->playbackState() == MuteState);
    row->checkSoundBank(*t);
    return row;
}

TrackView::TrackView(QWidget* parent, TracksControler* controller, int track, const QString& name,
                     const QString& iconPath, QRgb colour)
    : TracksPanelRow(parent), m_controller(controller),
      m_backgroundWidth(trackspanel::TrackColumnWidth), m_name(name), m_colour(colour | 0xff000000)
{
    setFont(QFont(QStringLiteral("arial"), 9, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // If the instrument's picture cannot be loaded, a black 24 by 16 block takes its place, so
    // painting has an icon to draw either way.
    if (!m_icon.load(iconPath)) {
        m_icon = QPixmap(24, 16);
        m_icon.fill(Qt::black);
    }

    const QString dot = image("dot_select.png");
    m_solo =
        makeButton(dot, dot, image("dot_green_selected.png"), QRect(211, 5, 13, 13), tr("Solo"));
    m_mute = makeButton(dot, dot, image("dot_selected.png"), QRect(232, 5, 13, 13), tr("Mute"));
    m_view = makeButton(QString(), image("view_off.png"), image("view.png"), QRect(253, 4, 15, 14),
                        tr("View"));
    const QString warning = image("trackview_warning_icon.png");
    // The same picture serves all three looks, so a click does not alter the sign. It stays hidden
    // until checkSoundBank() decides otherwise.
    m_warning = makeButton(warning, warning, warning, QRect(4, 2, 14, 16), QString());
    m_warning->hide();

    m_volumeSlider = new VolumeSlider(image("slider_inner_normal.png"));
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    // Created without an effect; setTrackIndex() below binds the channel strip.
    m_volumeControl = new DevirozoSliderValueModifier(nullptr, 0, m_volumeSlider,
                                                      QStringLiteral("volGlobalView"), this);
    m_volumeControl->setMeterVisible(true);
    m_volumeControl->setGeometry(VolumeX, ControlY, m_volumeSlider->sizeHint().width() + 5,
                                 m_volumeSlider->sizeHint().height());

    m_panKnob = new RotarySlider(QString(), QString());
    m_panKnob->setFocusPolicy(Qt::NoFocus);
    m_panControl = new DevirozoSliderValueModifier(nullptr, 0, m_panKnob,
                                                   QStringLiteral("panGlobalView"), this);
    m_panControl->setButtonStyle(DevirozoSliderValueModifier::PanButton);
    m_panControl->setGeometry(PanGeometry);

    // Must follow the creation of both controls, because it blocks the sliders' signals and binds
    // the strip to them. Called from the constructor, it runs this class's own version even if a
    // derived class overrides it.
    setTrackIndex(track);
    connect(m_volumeControl, &DevirozoSliderValueModifier::showAutomationDialog, this,
            &TrackView::showTrackVolumeAutomationDialog);
    connect(m_panControl, &DevirozoSliderValueModifier::showAutomationDialog, this,
            &TrackView::showTrackPanAutomationDialog);
}

TrackView::~TrackView()
{
    // Does nothing if the row was detached before. Otherwise the score must still be alive here,
    // since its signal container is used.
    detach();
}

// The size in `geometry` goes into the style sheet as well as the widget, so picture and click
// area agree. The position is relative to the row.
QPushButton* TrackView::makeButton(const QString& normal, const QString& over,
                                   const QString& checked, QRect geometry, const QString& toolTip)
{
    auto* button = new QPushButton(this);
    button->setCheckable(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    button->setStyleSheet(TracksBagHeader::buttonStyleSheet(normal, over, checked, geometry.width(),
                                                            geometry.height()));
    button->setGeometry(geometry);
    return button;
}

QAbstractButton* TrackView::soloButton() const
{
    return m_solo;
}

QAbstractButton* TrackView::muteButton() const
{
    return m_mute;
}

QAbstractButton* TrackView::viewButton() const
{
    return m_view;
}

QSize TrackView::sizeHint() const
{
    return {trackspanel::TrackColumnWidth, trackspanel::RowHeight};
}

void TrackView::setScore(kv::Score* score)
{
    if (score == m_score)
        return;
    // Leaving the old score first keeps the connections single. With viewChanged() connected
    // twice, one click would toggle the track's view on and straight off again.
    detach();
    if (!score)
        return;
    score->signalContainer().connect<kv::evt::AutomationChanged>(this);
    score->signalContainer().connect<kv::evt::RemoveBars>(this);
    connect(m_mute, &QPushButton::clicked, this, &TrackView::muteChanged);
    connect(m_solo, &QPushButton::clicked, this, &TrackView::soloChanged);
    connect(m_view, &QPushButton::clicked, this, &TrackView::viewChanged);
    // Has to be set before the update below, which finds the track's automations through it.
    m_score = score;
    updateAutomationState();
}

// Undoes exactly what setScore() connected. Clearing the pointer at the end makes a second call
// harmless and makes automations() return null.
void TrackView::detach()
{
    if (!m_score)
        return;
    m_score->signalContainer().disconnect<kv::evt::AutomationChanged>(this);
    m_score->signalContainer().disconnect<kv::evt::RemoveBars>(this);
    disconnect(m_mute, &QPushButton::clicked, this, &TrackView::muteChanged);
    disconnect(m_solo, &QPushButton::clicked, this, &TrackView::soloChanged);
    disconnect(m_view, &QPushButton::clicked, this, &TrackView::viewChanged);
    m_score = nullptr;
}

void TrackView::setTrackIndex(int index)
{
    TracksPanelRow::setTrackIndex(index);
    // Any link from the controller down to the effects chain may be missing, for example without a
    // document; the strip is then null and both controls are given that null.
    const Document* document = m_controller ? m_controller->document() : nullptr;
    const wyn::Conductor* conductor = document ? document->conductor() : nullptr;
    const wyn::Musician* musician = conductor ? conductor->getMusician(index) : nullptr;
    const wyn::EffectsChain* chain = musician ? musician->getActiveEffectsChain() : nullptr;
    DevirozoEffect* strip = chain ? chain->getChannelStrip() : nullptr;
    // Binding reads the engine's values: nothing the user changed.
    const QSignalBlocker volume(m_volumeSlider);
    const QSignalBlocker pan(m_panKnob);
    m_panControl->setEffect(strip, PanParameter);
    m_volumeControl->setEffect(strip, VolumeParameter);
    update();
}

void TrackView::setName(const QString& name)
{
    m_name = name;
    update();
}

void TrackView::setColour(QRgb colour)
{
    // Forces the alpha byte to opaque, as the constructor does: 0x00336699 becomes 0xff336699.
    m_colour = colour | 0xff000000;
    update();
}

// Mirrors a state the score already has. setChecked() emits no click, so soloChanged() does not
// run and nothing is written back to the score.
void TrackView::setSoloChecked(bool checked)
{
    const QSignalBlocker blocker(m_solo);
    m_solo->setChecked(checked);
    update();
}

void TrackView::setMuteChecked(bool checked)
{
    const QSignalBlocker blocker(m_mute);
    m_mute->setChecked(checked);
    update();
}

// Three outcomes, tested in this order: a mapped bank outside a library score shows the warning
// with the shop address, a bank that is present hides the warning, and anything else asks the user
// to download it. A mapped bank in a library score therefore falls through to the second test.
// Without a document view the warning stays as it was.
void TrackView::checkSoundBank(const kv::Track& track)
{
    const DocumentView* view = m_controller ? m_controller->documentView() : nullptr;
    if (!view)
        return;
    const Document* document = view->document();
    const QString bank = QString::fromStdString(track.bankId());
    if (track.isBankMapped() && document && !document->isLibraryScore()) {
        // The address is joined on after arg() has run, so percent signs in it are not taken for
        // placeholders.
        m_warning->setToolTip(tr("The %1 soundbank is missing. Update Korvalin or go to ")
                                  .arg(bank, 0, QLatin1Char(' ')) +
                              m_controller->soundBankShopAddress() +
                              tr(" to buy additional soundbanks for your KV6."));
        m_warning->show();
    } else if (track.bank()) {
        m_warning->setToolTip(QString());
        m_warning->hide();
    } else {
        m_warning->setToolTip(tr("The track does not have associated\nsoundbank (%1). Please "
                                 "download them\nby clicking on KV6 logo\nor by choosing Help "
                                 "menu/updater.\n\n")
                                  .arg(bank));
        m_warning->show();
    }
}

// Goes through the attached score, not the controller's, so the result is null once the row is
// detached or its index no longer has a track.
const kv::AutomationContainer* TrackView::automations() const
{
    const kv::Track* track = m_score ? m_score->track(trackIndex()) : nullptr;
    return track ? track->channelStrip().automations() : nullptr;
}

void TrackView::updateAutomationState()
{
    const kv::AutomationContainer* container = automations();
    m_panControl->setAutomated(container && isAutomated(*container, kv::Automation::TrackPan));
    m_volumeControl->setAutomated(container &&
                                  isAutomated(*container, kv::Automation::TrackVolume));
}

// Ignores the event's content and reads the row's own track again. Besides the automated marks, it
// moves the sliders to the automations found at 0, 0.0.
void TrackView::onEvent(const kv::evt::AutomationChanged&)
{
    updateAutomationState();
    const kv::AutomationContainer* container = automations();
    if (!container)
        return;
    if (const kv::Automation* a = container->automation(kv::Automation::TrackVolume, 0, 0.0)) {
        const int range = m_volumeSlider->maximum() - m_volumeSlider->minimum();
        // Scales the automation's value to the slider: on a slider from 0 to 100, a value of 0.75
        // gives 75. Fractions are cut off, not rounded.
        m_volumeSlider->setValue(int(a->value() * range));
    }
    if (const kv::Automation* a = container->automation(kv::Automation::TrackPan, 0, 0.0)) {
        const int range = m_panKnob->maximum() - m_panKnob->minimum();
        m_panKnob->setValue(int(a->value() * range));
    }
}

// Fewer bars can mean fewer automations, and a type left with one no longer counts as automated.
// The slider positions are left alone.
void TrackView::onEvent(const kv::evt::RemoveBars&)
{
    updateAutomationState();
}

// Shared by solo and mute: `set` is the score's setter for the clicked button and `other` is the
// opposite button. Switching off goes to the default state instead. For example, clicking solo on
// a muted track sets solo in the score and then unchecks the mute button.
void TrackView::changePlayback(bool on, bool (kv::Score::*set)(int), QPushButton* other)
{
    if (!m_score)
        return;
    // Who plays is a mixer setting, no change of the score: the document stays unmodified.
    (m_score->*(on ? set : &kv::Score::setTrackPlaybackDefault))(trackIndex());
    // Solo and mute exclude each other; the score has already cleared the other state.
    if (on) {
        const QSignalBlocker blocker(other);
        other->setChecked(false);
        update();
    }
    m_volumeControl->update();
}

void TrackView::soloChanged(bool on)
{
    changePlayback(on, &kv::Score::setTrackPlaybackSolo, m_mute);
}

void TrackView::muteChanged(bool on)
{
    changePlayback(on, &kv::Score::setTrackPlaybackMute, m_solo);
}

void TrackView::viewChanged(bool)
{
    // The click has already flipped the button, so its own state is ignored and the controller's
    // answer is shown instead. If the track could not be hidden, the button is checked again;
    // without a controller it ends unchecked.
    const bool shown = m_controller && m_controller->toggleTrackView(trackIndex());
    setViewChecked(shown);
}

void TrackView::showTrackVolumeAutomationDialog() {}

void TrackView::showTrackPanAutomationDialog() {}

void TrackView::setState(State state)
{
    switch (state) {
    case Stopped:
        setStoppedState();
        break;
    case Playing:
        setPlayingState();
        break;
    case Loading:
        setLoadingState();
        break;
    }
}

// Only disables, and only controls marked automated at this moment. setStoppedState() is what
// enables them again.
void TrackView::disableAutomatedControls()
{
    for (DevirozoSliderValueModifier* control : {m_volumeControl, m_panControl}) {
        if (control->isAutomated())
            control->setEnabled(false);
    }
}

void TrackView::setPlayingState()
{
    // Also blocks the double click that opens the track properties.
    m_stopped = false;
    disableAutomatedControls();
    m_volumeControl->setMeterRunning(true);
}

void TrackView::setStoppedState()
{
    m_stopped = true;
    // Enables both controls without asking whether they are automated, since an automated one may
    // be operated while playback is stopped.
    m_volumeControl->setEnabled(true);
    m_panControl->setEnabled(true);
    m_volumeControl->setMeterRunning(false);
    m_volumeControl->update();
}

void TrackView::setLoadingState()
{
    // Treated like playing as far as the controls and the double click go, but the meter does not
    // run yet.
    m_stopped = false;
    disableAutomatedControls();
    m_volumeControl->setMeterRunning(false);
    m_volumeControl->update();
}

void TrackView::mousePressEvent(QMouseEvent* event)
{
    DocumentView* view = m_controller ? m_controller->documentView() : nullptr;
    Document* document = m_controller ? m_controller->document() : nullptr;
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    // Accepted before the checks, so the press does not reach the parent widget even when nothing
    // is done with it.
    event->accept();
    if (!view || !document || !cursor || cursor->trackIndex() == trackIndex())
        return;
    // Remembered before playback mode is left, because it decides below whether to enter that mode
    // again. The cursor and view change tracks in between, outside playback mode. A press on the
    // track that already has the cursor returned above and does not interrupt playback.
    const bool stopped = document->isStopped();
    if (!stopped)
        document->leavePlaybackMode();
    document->moveCursorToTrack(trackIndex(), false);
    view->showTrack(trackIndex());
    if (!stopped)
        document->enterPlaybackMode();
    if (KVRenderer* renderer = view->renderer())
        renderer->ensureCursorVisible(false);
    update();
}

// Works only on the name and only while stopped. The first press of the double click has already
// moved the cursor to this track through mousePressEvent().
void TrackView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!NameArea.contains(event->position().toPoint()) || !m_stopped)
        return;
    if (m_controller)
        m_controller->showTrackInfo();
    event->accept();
}

QString TrackView::displayText() const
{
    QString text = m_name.trimmed().isEmpty() ? tr("<noname>") : m_name;
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    // Numbers appear only when the score has several tracks: index 0 named Bass reads "1. Bass"
    // among three tracks and "Bass" alone. The name is joined on after arg(), so a percent sign in
    // it survives.
    if (score && score->trackCount() > 1)
        text = QStringLiteral("%1. ").arg(trackIndex() + 1) + text;
    return text;
}

void TrackView::paintEvent(QPaintEvent*)
{
    if (!m_controller || !m_controller->documentView())
        return;
    const kv::Score* score = m_controller->score();
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    const bool current = cursor && cursor->trackIndex() == trackIndex();
    const QSize size = sizeHint();
    // The background is composed again only on the first paint, when the row gains or loses the
    // cursor, or when its width changes; other paints reuse the stored pixmap.
    if (current != m_current || !m_backgroundBuilt || size.width() != m_backgroundWidth) {
        m_current = current;
        const char* shade = current ? "light" : "dark";
        auto slice = [shade](const char* part) {
            return QPixmap(image("trackview_") + QLatin1String(shade) + QLatin1Char('_') +
                           QLatin1String(part) + QStringLiteral("_bg.png"));
        };
        // For the current track the left part comes from trackview_light_left_bg.png, for the
        // others from the dark picture.
        m_background = threeSlicePixmap(size, slice("left"), slice("mid"), slice("right"));
        m_backgroundWidth = size.width();
        m_backgroundBuilt = true;
    }

    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), size), m_background);
    painter.drawPixmap(IconPosition, m_icon);

    const QString text =
        QFontMetrics(font()).elidedText(displayText(), Qt::ElideRight, NameArea.width());
    painter.setFont(font());
    painter.setLayoutDirection(Qt::LeftToRight);
    const int pixelSize = QFontInfo(font()).pixelSize();
    // Baseline that centres the text in the row: with a 12-pixel font, (21 - 12) / 2 = 4, plus 12
    // gives 16.
    const int y = (trackspanel::RowHeight - pixelSize) / 2 + pixelSize;
    // The dark copy goes first and one pixel higher, so the white text drawn over it keeps a thin
    // dark upper edge.
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(NameArea.x(), y - 1, text);
    painter.setPen(QColor(0xff, 0xff, 0xff));
    painter.drawText(NameArea.x(), y, text);
}
