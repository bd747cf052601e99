// TransportFeature: the transport bar's controls, the speed box and the keyboard shortcuts.
#include "featurekit/featurehost.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "os/usersettings.h"
#include "playback/relativetempo.h"
#include "playback/transportfeature.h"
#include "playback/transportsettings.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/customtoolbutton.h"
#include "wyn/conductor.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QSettings>

using namespace transportsettings;

namespace {

// Builds the transport bar's widgets around the main window's actions, ties keys to those actions
// and keeps the speed box in step with the conductor. The buttons hold no playback logic:
// barButton() binds each to a QAction, and a click or a shortcut reaches the rest of the feature
// through that action. A speed picked in the box takes another path, by signal to
// applyChosenTempo(), into the conductor and back through showSpeed(). The created controls are
// kept in QPointers, so code running after their parent has deleted them finds null.
const QString BarPictures = QStringLiteral(":/barre_bas/icons/kv6/barre_bas/");

// The 193 by 25 pixels appear again as the frame's minimum and maximum size in buildBarControls();
// change them together, or the background picture and the frame no longer match.
const char TransportFrameStyle[] =
    "QFrame{  border:none;  height: 25px;  width: 193px;  "
    "background-image: url(:/barre_bas/icons/kv6/barre_bas/bg_lecture.png); }";

// A skinned button bound to `action`, drawn from "<picture>.png" and its "_over" and "_clicked"
// variants.
template <typename Button>
Button* barButton(QWidget* parent, QAction* action, const QString& picture)
{
    // The parent owns the button. With a null parent, nobody deletes it until it is put into a
    // parented layout or handed to another owner.
    auto* button = new Button(parent);
    // Binding the action makes the button take over its enabled, checkable and checked state, and
    // a click triggers the action. Without an action the button is still built and drawn, but does
    // nothing.
    if (action)
        button->setDefaultAction(action);
    // A click must leave the keyboard focus where it was, so that keys typed afterwards still go
    // to the view and not to the button.
    button->setFocusPolicy(Qt::NoFocus);
    // A picture missing from the resources gives a null pixmap and no error, so a misspelt name
    // shows up only on screen.
    button->setDefaultPixmap(QPixmap(BarPictures + picture + QLatin1String(".png")));
    button->setOverPixmap(QPixmap(BarPictures + picture + QLatin1String("_over.png")));
    button->setClickedPixmap(QPixmap(BarPictures + picture + QLatin1String("_clicked.png")));
    return button;
}

} // namespace

// The size 8 is repeated in the header. A ninth row does not compile until it is raised there,
// while a removed row would leave an empty entry that registerShortcuts() still walks over.
const TransportFeature::Shortcut TransportFeature::Shortcuts[8] = {
    {&Ui::KorvalinWindow::actionSoundRewind, Qt::CTRL | Qt::Key_Left},
    {&Ui::KorvalinWindow::actionSoundFastForward, Qt::CTRL | Qt::Key_Right},
    {&Ui::KorvalinWindow::actionSoundGoToFirst, Qt::CTRL | Qt::Key_Home},
    {&Ui::KorvalinWindow::actionSoundGoToLast, Qt::CTRL | Qt::Key_End},
    {&Ui::KorvalinWindow::actionSoundPlay, QKeyCombination(Qt::Key_Space)},
    {&Ui::KorvalinWindow::actionPlayFromTheBeginning, Qt::CTRL | Qt::Key_Space},
    {&Ui::KorvalinWindow::actionSoundWYN, QKeyCombination(Qt::Key_F2)},
    {&Ui::KorvalinWindow::actionSoundRepeat, QKeyCombination(Qt::Key_F9)},
};

Custom2ImgStateToolButton* TransportFeature::playButton() const
{
    return m_playButton;
}

Custom2ImgStateToolButton* TransportFeature::loopButton() const
{
    return m_loopButton;
}

CustomToolButton* TransportFeature::metronomeButton() const
{
    return m_metronomeButton;
}

CustomToolButton* TransportFeature::countDownButton() const
{
    return m_countDownButton;
}

CheckBoxComboBox* TransportFeature::tempoBox() const
{
    return m_tempoBox;
}

void TransportFeature::buildBarControls()
{
    // Without a window or a bar the controls are still created, as parentless widgets, so the code
    // below needs no null checks on them.
    const FeatureWindow* window = this->window();
    QWidget* bar = window ? window->transportBar() : nullptr;
    // The controls are placed by the bar, not by its layout, which holds only two stretches.
    QBoxLayout* barLayout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    // Three cases: a box layout already on the bar is reused, a bar without a layout gets a new
    // one, and a bar with another kind of layout is left alone, with barLayout null. A widget
    // accepts only one layout, hence the second test.
    if (bar && !barLayout && !bar->layout())
        barLayout = new QHBoxLayout(bar);
    if (barLayout) {
        barLayout->setSpacing(0);
        barLayout->setContentsMargins(0, 0, 0, 0);
        barLayout->addStretch();
    }

    // Only the framed row has a layout for its buttons; the metronome, the count-in and the speed
    // box are made directly on the bar further down.
    m_transportFrame = new QFrame(bar);
    m_transportFrame->setObjectName(QStringLiteral("transport"));
    m_transportFrame->setStyleSheet(QLatin1String(TransportFrameStyle));
    m_transportFrame->setMinimumSize(193, 25);
    m_transportFrame->setMaximumSize(193, 25);
    auto* row = new QHBoxLayout(m_transportFrame);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The picture names do not follow the actions: "previous" draws the jump to the first bar and
    // "rwd" the step of one bar back. Likewise "ffwd" is one bar forward and "next" the last bar.
    row->addWidget(barButton<CustomToolButton>(m_transportFrame,
                                               action(&Ui::KorvalinWindow::actionSoundGoToFirst),
                                               QStringLiteral("previous")));
    row->addWidget(barButton<CustomToolButton>(
        m_transportFrame, action(&Ui::KorvalinWindow::actionSoundRewind), QStringLiteral("rwd")));
    m_playButton = barButton<Custom2ImgStateToolButton>(
        m_transportFrame, action(&Ui::KorvalinWindow::actionSoundPlay), QStringLiteral("play"));
    // barButton() has just set "play_clicked" as the clicked picture. On this two-state button
    // that role is the checked look, so the pressed picture moves to the unchecked-clicked role
    // and the next call puts "pause" in its place.
    m_playButton->setUncheckedClickedPixmap(
        QPixmap(BarPictures + QLatin1String("play_clicked.png")));
    m_playButton->setClickedPixmap(QPixmap(BarPictures + QLatin1String("pause.png")));
    m_playButton->setCheckedOverPixmap(QPixmap(BarPictures + QLatin1String("pause_over.png")));
    m_playButton->setCheckedClickedPixmap(
        QPixmap(BarPictures + QLatin1String("pause_clicked.png")));
    row->addWidget(m_playButton);
    row->addWidget(barButton<CustomToolButton>(m_transportFrame,
                                               action(&Ui::KorvalinWindow::actionSoundFastForward),
                                               QStringLiteral("ffwd")));
    row->addWidget(barButton<CustomToolButton>(m_transportFrame,
                                               action(&Ui::KorvalinWindow::actionSoundGoToLast),
                                               QStringLiteral("next")));
    // Not made by barButton(), because its pictures depend on the speed trainer setting and are
    // filled in by setLoopButtonMode().
    m_loopButton = new Custom2ImgStateToolButton(m_transportFrame);
    if (QAction* repeat = action(&Ui::KorvalinWindow::actionSoundRepeat)) {
        // Must come before the button is bound and before syncLoopFromSettings() checks the
        // action, since only a checkable action can show the loop as on.
        repeat->setCheckable(true);
        m_loopButton->setDefaultAction(repeat);
    }
    m_loopButton->setFocusPolicy(Qt::NoFocus);
    // Reads the setting directly, since syncLoopFromSettings() returns early when no view is
    // attached and would leave the button without pictures.
    setLoopButtonMode(boolSetting(userSettings(), SpeedTrainerActivated, false));
    row->addWidget(m_loopButton);
    if (barLayout)
        barLayout->addStretch();

    const QSettings settings = userSettings();
    m_metronomeButton = barButton<CustomToolButton>(
        bar, action(&Ui::KorvalinWindow::actionSoundMetronome), QStringLiteral("metronome"));
    m_metronomeButton->setObjectName(QStringLiteral("metronome"));
    m_metronomeButton->setChecked(boolSetting(settings, MetronomeEnabled, false));
    m_countDownButton = barButton<CustomToolButton>(
        bar, action(&Ui::KorvalinWindow::actionSoundCountDown), QStringLiteral("countdown"));
    m_countDownButton->setObjectName(QStringLiteral("countdown"));
    m_countDownButton->setChecked(boolSetting(settings, CountDownEnabled, false));

    m_tempoBox = new CheckBoxComboBox(bar);
    // Stays disabled until setTempoBoxEnabled() opens it.
    m_tempoBox->setEnabled(false);
    connect(m_tempoBox, &CheckBoxComboBox::tempoCoeffChosen, this,
            &TransportFeature::applyChosenTempo);
    // The children were added after the bar may have been laid out, so the bar's parent layout is
    // told to ask for its size again.
    if (bar)
        bar->updateGeometry();
}

void TransportFeature::registerShortcuts()
{
    // Without a window there is nothing to register on, and the actions stay reachable by their
    // buttons alone.
    FeatureWindow* window = this->window();
    if (!window)
        return;
    // Window-wide keys: Space in a dialog belongs to the dialog.
    for (const Shortcut& shortcut : Shortcuts) {
        // An action the form does not provide is skipped and the remaining keys are still
        // registered.
        if (QAction* a = action(shortcut.action))
            window->registerShortcut(a, QKeySequence(shortcut.keys), Qt::WindowShortcut);
    }
}

void TransportFeature::applyChosenTempo(float coefficient)
{
    if (wyn::Conductor* conductor = activeConductor())
        applyRelativeTempo(*conductor, coefficient);
    // Reads the speed back from the conductor, so the box shows what was taken over and not merely
    // what was picked. Without a conductor both steps do nothing.
    showSpeed();
}

void TransportFeature::showSpeed()
{
    const wyn::Conductor* conductor = activeConductor();
    if (!m_tempoBox || !conductor)
        return;
    // The box gets two values: the chosen coefficient alone and the speed actually heard. With a
    // relative tempo of 0.8 and a trainer factor of 0.5 the choice stays 0.8 while the box shows
    // 0.8 * 0.5 = 0.4.
    m_tempoBox->setTempoCoeff(conductor->relativeTempo());
    m_tempoBox->showSpeed(conductor->relativeTempo() * conductor->speedTrainerCurrentFactor());
}

void TransportFeature::setTempoBoxEnabled(bool on)
{
    // The feature may outlive the box, for instance when the bar that is its parent is destroyed
    // first.
    if (m_tempoBox)
        m_tempoBox->setEnabled(on);
}
