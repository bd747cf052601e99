/*
 * Shows the master row of the tracks panel: a volume slider and a pan knob bound to the
 * conductor's volume-and-pan effect, and a detune knob that sets the conductor's pitch
 * transposition. setConductor() binds the controls and picks the score to follow; until then the
 * pan knob is off. From then on score events refresh which controls count as automated, and that
 * state, together with the MIDI output, decides whether the pan knob can be moved. The background
 * is composed for a given width and kept between paints.
 */
#include "playback/mastertrack.h"

#include "effects/devirozoeffect.h"
#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/mastering.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "playback/devirozoslidervaluemodifier.h"
#include "playback/threeslicepixmap.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"
#include "playback/volumeslider.h"
#include "widgets/rotaryslider.h"
#include "wyn/conductor.h"
#include "wyn/master.h"
#include "wyn/soundengine.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

namespace {

// The two layout numbers the row's children are placed from.
constexpr int PanX = 366;
constexpr int ChildY = 3;
constexpr int KnobWidth = 27;
constexpr int KnobHeight = 17;
constexpr int VolumeX = 269;
constexpr int VolumeParameter = 0;
constexpr int PanParameter = 1;

const QString& knobImage()
{
    static const QString path = QStringLiteral(":/icons/kv6/tracks/potard_pan.png");
    return path;
}

const QString& disabledKnobImage()
{
    static const QString path = QStringLiteral(":/icons/kv6/tracks/potard_disabled.png");
    return path;
}

bool midiOutput()
{
    return wyn::SoundEngine::getInstance().isMidiEnabled();
}

// The master volume-and-pan stage's automations, or null.
kv::AutomationContainer* masterAutomations(const kv::Score* score)
{
    if (!score || !score->masterTrack())
        return nullptr;
    const kv::Effect* effect = score->masterTrack()->mastering().effect(kv::Mastering::VolumePan);
    return effect ? effect->automations() : nullptr;
}

// A single automation counts as a fixed value, so the control stays free until there is a second
// one, and a bypassed type stays free however many it has.
bool isAutomated(const kv::AutomationContainer& automations, int type)
{
    return automations.hasMoreThanOneAutomation(type) && !automations.isTypeBypassed(type);
}

} // namespace

MasterTrack::MasterTrack(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    setFont(QFont(QStringLiteral("arial"), 9, QFont::Bold));
    setMaximumHeight(trackspanel::MasterRowHeight);

    m_volumeSlider = new VolumeSlider(QStringLiteral(":/icons/kv6/tracks/slider_inner_master.png"));
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setRange(0, 99);
    m_volumeControl = new DevirozoSliderValueModifier(nullptr, VolumeParameter, m_volumeSlider,
                                                      QStringLiteral("volGlobalView"), this);
    m_volumeControl->setGeometry(VolumeX, ChildY, m_volumeSlider->sizeHint().width() + 5,
                                 m_volumeSlider->sizeHint().height());
    connect(m_volumeControl, &DevirozoSliderValueModifier::showAutomationDialog, this,
            &MasterTrack::showTrackVolumeAutomationDialog);

    m_panKnob = new RotarySlider(knobImage(), disabledKnobImage());
    m_panKnob->setFocusPolicy(Qt::NoFocus);
    m_panControl = new DevirozoSliderValueModifier(nullptr, PanParameter, m_panKnob,
                                                   QStringLiteral("panGlobalView"), this);
    m_panKnob->setEnabled(false);
    m_panControl->setButtonStyle(DevirozoSliderValueModifier::PanButton);
    m_panControl->setGeometry(PanX, ChildY, KnobWidth, KnobHeight);

    m_detuneLabel = new QLabel(this);
    m_detuneLabel->setGeometry(PanX / 2 + 47, ChildY, 24, KnobHeight);

    m_detuneKnob = new RotarySlider(knobImage(), disabledKnobImage(), this);
    m_detuneKnob->setRange(0, DetuneMaximum);
    m_detuneKnob->setValue(DetuneCentre);
    m_detuneKnob->setSingleStep(5);
    m_detuneKnob->setFocusPolicy(Qt::NoFocus);
    m_detuneKnob->setEnabled(true);
    m_detuneKnob->setGeometry(PanX / 2 + 27, ChildY, KnobWidth, KnobHeight);
    m_detuneKnob->setToolTip(tr("global detune"));

    connect(m_panControl, &DevirozoSliderValueModifier::showAutomationDialog, this,
            &MasterTrack::showTrackPanAutomationDialog);
    connect(m_detuneKnob, &QAbstractSlider::valueChanged, this, &MasterTrack::transpositionChanged);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

MasterTrack::~MasterTrack()
{
    // Ends the subscriptions; otherwise the score would go on calling a destroyed widget.
    followScore(nullptr);
}

QSize MasterTrack::sizeHint() const
{
    return {trackspanel::TrackColumnWidth, trackspanel::MasterRowHeight};
}

int MasterTrack::semitonesForDetune(int knobValue)
{
    // The distance from the middle is first cut to a whole number, then divided by ten as
    // integers, so both steps round towards zero: 35 above gives 3, 35 below gives -3, and
    // anything less than 10 away gives 0.
    return int(float(knobValue) - float(DetuneMaximum) * 0.5f) / 10;
}

QString MasterTrack::detuneLabel(int semitones)
{
    if (semitones == 0)
        return {};
    const QString format = semitones < 0 ? QStringLiteral("%1") : QStringLiteral("+%1");
    return format.arg(double(semitones), 0, 'g', -1, QLatin1Char(' '));
}

void MasterTrack::followScore(kv::Score* score)
{
    // The old score is left before the new one is joined, so following the same score twice does
    // not double the connections.
    if (m_score) {
        m_score->signalContainer().disconnect<kv::evt::AutomationChanged>(this);
        m_score->signalContainer().disconnect<kv::evt::RemoveBars>(this);
    }
    m_score = score;
    if (m_score) {
        m_score->signalContainer().connect<kv::evt::AutomationChanged>(this);
        m_score->signalContainer().connect<kv::evt::RemoveBars>(this);
    }
}

void MasterTrack::setConductor(wyn::Conductor* conductor)
{
    m_conductor = conductor;
    if (conductor) {
        // Must come before updateAutomationState() below, which reads the automations of the score
        // followed.
        followScore(m_controller ? m_controller->score() : nullptr);
        DevirozoEffect* volumeAndPan = conductor->getMaster()->getVolumeAndPan();
        {
            // Signals are blocked so that binding the effect is not taken for a move by the user;
            // the pan knob gets the same treatment.
            const QSignalBlocker blocker(m_volumeSlider);
            m_volumeControl->setEnabled(true);
            m_volumeControl->setEffect(volumeAndPan, VolumeParameter);
        }
        {
            const QSignalBlocker blocker(m_panKnob);
            m_panControl->setEnabled(!midiOutput());
            m_panKnob->setEnabled(!midiOutput());
            m_panControl->setEffect(volumeAndPan, PanParameter);
        }
        m_detuneKnob->setEnabled(true);
        {
            const QSignalBlocker blocker(m_detuneKnob);
            // Ten knob steps make a semitone, so a transposition of -2 sits 20 below the centre.
            // Unblocked, the knob would call transpositionChanged() and write the value back to
            // the conductor cut to whole semitones; the label is therefore set separately.
            m_detuneKnob->setValue(int(conductor->pitchTransposition() * 10.0f + DetuneCentre));
        }
        m_detuneLabel->setText(detuneLabel(semitonesForDetune(m_detuneKnob->value())));
    } else {
        {
            const QSignalBlocker volume(m_volumeSlider);
            const QSignalBlocker pan(m_panKnob);
            m_volumeControl->setEnabled(false);
            m_panControl->setEnabled(false);
            // Letting go of the effect keeps the controls from holding on to one that came from
            // the former conductor.
            m_volumeControl->setEffect(nullptr, VolumeParameter);
            m_panControl->setEffect(nullptr, PanParameter);
        }
        m_detuneKnob->setEnabled(false);
        // With no score there are no automations, so the update below frees both controls from
        // automation and, lacking a conductor, turns the pan knob off.
        followScore(nullptr);
    }
    updateAutomationState();
}

void MasterTrack::updateAutomationState()
{
    const kv::AutomationContainer* automations = masterAutomations(m_score);
    m_volumeControl->setAutomated(automations &&
                                  isAutomated(*automations, kv::Automation::MasterVolume));
    m_panControl->setAutomated(automations && isAutomated(*automations, kv::Automation::MasterPan));
    // An automated control disables its knob; a free pan knob follows the output's MIDI state.
    if (!m_panControl->isAutomated())
        m_panKnob->setEnabled(m_conductor && !midiOutput());
}

void MasterTrack::onEvent(const kv::evt::AutomationChanged&)
{
    onAutomationChanged();
}

void MasterTrack::onEvent(const kv::evt::RemoveBars&)
{
    // Only the automated state is looked up again; unlike after AutomationChanged, the slider and
    // knob keep their positions.
    updateAutomationState();
}

void MasterTrack::onAutomationChanged()
{
    updateAutomationState();
    const kv::AutomationContainer* automations = masterAutomations(m_score);
    if (!automations)
        return;
    // The automation's value is taken as a fraction of the slider's range: 0.5 on the 0 to 99
    // slider gives 49.5, cut to 49. If none is found, the slider stays as it is.
    if (const kv::Automation* a = automations->automation(kv::Automation::MasterVolume, 0, 0.0)) {
        const int range = m_volumeSlider->maximum() - m_volumeSlider->minimum();
        m_volumeSlider->setValue(int(a->value() * range));
    }
    if (const kv::Automation* a = automations->automation(kv::Automation::MasterPan, 0, 0.0)) {
        const int range = m_panKnob->maximum() - m_panKnob->minimum();
        m_panKnob->setValue(int(a->value() * range));
    }
}

void MasterTrack::disableAutomatedControls()
{
    if (m_volumeControl->isAutomated())
        m_volumeControl->setEnabled(false);
    if (m_panControl->isAutomated())
        m_panControl->setEnabled(false);
}

void MasterTrack::enableControls()
{
    // Volume is enabled whatever the output, but pan has to pass the MIDI test, so it is not
    // simply switched on.
    m_volumeControl->setEnabled(true);
    updatePanForMidi();
}

void MasterTrack::updatePanForMidi()
{
    m_panControl->setEnabled(!midiOutput());
    if (!m_panControl->isAutomated())
        m_panKnob->setEnabled(m_conductor && !midiOutput());
}

void MasterTrack::transpositionChanged()
{
    // Turning the knob within one semitone sends the same number again: 12 and 17 above the middle
    // both show "+1" and set 1.0.
    const int semitones = semitonesForDetune(m_detuneKnob->value());
    m_detuneLabel->setText(detuneLabel(semitones));
    if (m_conductor)
        m_conductor->setPitchTransposition(float(semitones));
}

void MasterTrack::showTrackVolumeAutomationDialog() {}

void MasterTrack::showTrackPanAutomationDialog() {}

void MasterTrack::paintEvent(QPaintEvent*)
{
    const QSize size = sizeHint();
    // Composing the three slices is repeated just when the width changes. The pieces are local
    // statics because a QPixmap needs a running application and must not be made earlier.
    if (size.width() != m_backgroundWidth) {
        static const QPixmap left(QStringLiteral(":/icons/kv6/tracks/master_track_left_bg.png"));
        static const QPixmap middle(QStringLiteral(":/icons/kv6/tracks/master_track_mid_bg.png"));
        static const QPixmap right(QStringLiteral(":/icons/kv6/tracks/master_track_right_bg.png"));
        m_background = threeSlicePixmap(size, left, middle, right);
        m_backgroundWidth = size.width();
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), size), m_background);

    static const QString title = tr("Master");
    const int pixelSize = QFontInfo(font()).pixelSize();
    // drawText() takes the baseline. A 12 pixel font in a row 22 high gives 12 + 10 / 2 = 17.
    const int y = pixelSize + (height() - pixelSize) / 2;
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(11, y, title);
    painter.setPen(Qt::white);
    // Drawn over the dark text one pixel lower, which leaves a dark edge along the top of the
    // letters.
    painter.drawText(11, y + 1, title);

    static const QPixmap diapason(QStringLiteral(":/icons/kv6/mastering/diapason.png"));
    painter.drawPixmap(183, 2, diapason);
}
