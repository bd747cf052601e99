// TransportFeature: the loop, the speed trainer and the settings handed to the conductor.
#include "featurekit/korvalinwindowform.h"
#include "kv/scorecursor.h"
#include "os/preferencesettings.h"
#include "os/usersettings.h"
#include "playback/transportfeature.h"
#include "playback/transportsettings.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/loopdialog.h"
#include "wyn/conductor.h"
#include "wyn/instrument.h"

#include <QAction>
#include <QSettings>

using namespace transportsettings;

namespace {

// The loop settings as stored, with their defaults; a stored value out of the loop dialog's
// range of speeds (1 % to 1000 %) or the conductor's of laps reads as the default.
struct LoopSettings
{
    static constexpr double MinSpeed = 0.01;
    static constexpr double MaxSpeed = 10.0;
    // onRepeat() repeats this limit as 1000u when it fills the dialog; keep the two equal.
    static constexpr int MaxLaps = 1000;

    // These initialisers are the only place for the defaults: read() passes each one on as the
    // fallback. With nothing stored, the loop is on, the trainer is off, and its speeds run from
    // 50 % to 100 % in steps of 10 %.
    bool loop = true;
    bool speedTrainer = false;
    float from = 0.5f;
    float to = 1.0f;
    float step = 0.1f;
    unsigned laps = 1;
    bool repeatedCountDown = false;

    static LoopSettings read(const QSettings& settings)
    {
        LoopSettings s;
        s.loop = boolSetting(settings, LoopActivated, s.loop);
        s.speedTrainer = boolSetting(settings, SpeedTrainerActivated, s.speedTrainer);
        // An out-of-range value is replaced, not clamped: a stored start speed of 25.0 lies above
        // 10.0 and gives 0.5, not 10.0.
        s.from = float(realSetting(settings, SpeedTrainerFrom, s.from, MinSpeed, MaxSpeed));
        s.to = float(realSetting(settings, SpeedTrainerTo, s.to, MinSpeed, MaxSpeed));
        s.step = float(realSetting(settings, SpeedTrainerStep, s.step, MinSpeed, MaxSpeed));
        // Checked as a signed number before the conversion, so a stored -1 falls below 1 and
        // becomes the default 1 instead of a huge unsigned count.
        s.laps = unsigned(intSetting(settings, SpeedTrainerLaps, int(s.laps), 1, MaxLaps));
        s.repeatedCountDown = boolSetting(settings, RepeatedCountDownEnabled, s.repeatedCountDown);
        return s;
    }
};

// The loop button's pictures in the order of its six roles: default, over, unchecked pressed,
// checked, checked over, checked pressed.
struct LoopPictures
{
    // The position is the meaning: setLoopButtonMode() picks each picture by its index, so both
    // tables must keep this order.
    const char* names[6];
};

// While pressed, the button previews the state it is about to enter: unchecked it shows the
// "clicked" picture, checked it shows the default one.
constexpr LoopPictures SpeedTrainerPictures = {
    {"speedtrainer_btn_default.png", "speedtrainer_btn_over.png", "speedtrainer_btn_clicked.png",
     "speedtrainer_btn_clicked.png", "speedtrainer_btn_over.png", "speedtrainer_btn_default.png"}};
constexpr LoopPictures PlainLoopPictures = {{"loop.png", "loop_over.png", "loop_clicked.png",
                                             "loop_clicked.png", "loop_over.png", "loop.png"}};

QPixmap barPicture(const char* name)
{
    return QPixmap(QStringLiteral(":/barre_bas/icons/kv6/barre_bas/") + QLatin1String(name));
}

} // namespace

int TransportFeature::runLoopDialog(LoopDialog& dialog)
{
    // Blocks in a nested event loop until the dialog closes. Being virtual, it lets a subclass
    // supply the answer without showing a window.
    return dialog.exec();
}

void TransportFeature::onRepeat()
{
    wyn::Conductor* conductor = activeConductor();
    QSettings settings = userSettings();
    // The conductor decides, not the action's check mark, which a click on the button has already
    // flipped. Without a conductor the dialog opens as well, and its answers go to the settings
    // only.
    if (conductor && conductor->isLoopEnabled()) {
        // A running loop is switched off without asking.
        conductor->enableLoop(false);
        // Only the loop's own flag is cleared. The trainer flag and its speeds stay stored, so the
        // button keeps the trainer's pictures and the next dialog offers the same mode again.
        settings.setValue(LoopActivated, false);
    } else {
        const LoopSettings stored = LoopSettings::read(settings);
        LoopDialog dialog(stored.loop, stored.speedTrainer, stored.from, stored.to, stored.step,
                          static_cast<int>(std::min(stored.laps, 1000u)), stored.repeatedCountDown,
                          qobject_cast<QWidget*>(parent()));
        const kv::ScoreCursor* cursor = activeCursor();
        // Without a cursor there is no selection either, so the dialog is told that no range
        // exists.
        dialog.setRangeSelected(cursor && cursor->isMultiSelection());
        if (runLoopDialog(dialog) == QDialog::Accepted) {
            const LoopDialog::Mode mode = dialog.mode();
            // The trainer counts as a loop too: SimpleLoop gives loop without trainer,
            // SpeedTrainer gives both, and any other mode switches both off.
            const bool loop = mode == LoopDialog::SimpleLoop || mode == LoopDialog::SpeedTrainer;
            const bool trainer = mode == LoopDialog::SpeedTrainer;
            // A loop just switched on says again that it needs a range.
            m_loopHintPending = m_loopHintPending || loop;
            // The conductor is told directly as well as through the settings, because
            // syncLoopFromSettings() leaves the trainer's speeds alone while music plays; new
            // speeds reach a running conductor only from this branch.
            if (conductor) {
                conductor->enableLoop(loop);
                conductor->enableSpeedTrainer(trainer);
            }
            settings.setValue(LoopActivated, loop);
            settings.setValue(SpeedTrainerActivated, trainer);
            // Speeds are written only when the trainer was chosen, so accepting a plain loop keeps
            // the earlier trainer values for later.
            if (trainer) {
                const LoopDialog::SpeedTrainerSettings speeds = dialog.speedTrainerSettings();
                const auto laps = static_cast<unsigned>(speeds.laps);
                if (conductor)
                    conductor->setSpeedTrainer(speeds.from, speeds.to, speeds.step, laps);
                settings.setValue(SpeedTrainerFrom, speeds.from);
                settings.setValue(SpeedTrainerTo, speeds.to);
                settings.setValue(SpeedTrainerStep, speeds.step);
                settings.setValue(SpeedTrainerLaps, laps);
            }
            // Applies to every accepted mode, so it stands outside the trainer branch.
            const bool repeated = dialog.isRepeatCountDownChecked();
            if (conductor)
                conductor->setRepeatedCountDownEnabled(repeated);
            settings.setValue(RepeatedCountDownEnabled, repeated);
        }
    }
    // Needed after a cancelled dialog too: the click has toggled the checkable action, and this
    // sets it back to the stored state.
    syncLoopFromSettings();
}

void TransportFeature::syncLoopFromSettings()
{
    // Without an attached view, or with the feature disabled, the action and the button are left
    // as they are.
    if (!isEnabled() || !documentView())
        return;
    const LoopSettings stored = LoopSettings::read(userSettings());
    if (QAction* repeat = action(&Ui::KorvalinWindow::actionSoundRepeat)) {
        // setChecked() would emit toggled(); the action is only following the settings here, so
        // listeners must not take it for a user's switch.
        const QSignalBlocker block(repeat);
        repeat->setChecked(stored.loop);
    }
    if (wyn::Conductor* conductor = activeConductor()) {
        conductor->enableLoop(stored.loop);
        // The trainer is a kind of loop: with the loop off the music plays at its own speed.
        conductor->enableSpeedTrainer(stored.loop && stored.speedTrainer);
        // The trainer's speeds are the same for every score, as its switch is: the speed shown
        // is the one the next play starts at.
        if (!conductor->isPlaying())
            conductor->setSpeedTrainer(stored.from, stored.to, stored.step, stored.laps);
    }
    // The pictures follow the trainer flag even while the loop is off; whether the loop is on
    // shows in the checked state.
    setLoopButtonMode(stored.speedTrainer);
    // Comes last because it reads the trainer's factor from the conductor, which the lines above
    // may have changed.
    showSpeed();
}

void TransportFeature::applyPlaybackSettings()
{
    // Unlike syncLoopFromSettings(), this sets the trainer's speeds without asking whether the
    // conductor plays, so it belongs before the start and not into a running playback.
    wyn::Conductor* conductor = activeConductor();
    if (!conductor)
        return;
    QSettings settings = userSettings();
    // A conductor without a metronome instrument skips the volume only; everything below is still
    // applied.
    if (wyn::Instrument* metronome = conductor->metronome())
        metronome->setVolume(preferencesettings::metronomeVolume(settings));
    const LoopSettings stored = LoopSettings::read(settings);
    conductor->enableLoop(stored.loop);
    conductor->enableSpeedTrainer(stored.loop && stored.speedTrainer);
    conductor->setSpeedTrainer(stored.from, stored.to, stored.step, stored.laps);
    // The metronome and count-in switches are taken from their actions, not from the settings as
    // the loop is. A missing action counts as off.
    const QAction* metronome = action(&Ui::KorvalinWindow::actionSoundMetronome);
    conductor->enableMetronome(metronome && metronome->isChecked());
    const QAction* countDown = action(&Ui::KorvalinWindow::actionSoundCountDown);
    conductor->setCountDownEnabled(countDown && countDown->isChecked());
    conductor->setRepeatedCountDownEnabled(stored.repeatedCountDown);
}

void TransportFeature::setLoopButtonMode(bool speedTrainer)
{
    Custom2ImgStateToolButton* button = m_loopButton;
    // The button goes with its bar, while settings can still be synchronised afterwards.
    if (!button)
        return;
    const LoopPictures& pictures = speedTrainer ? SpeedTrainerPictures : PlainLoopPictures;
    button->setDefaultPixmap(barPicture(pictures.names[0]));
    button->setOverPixmap(barPicture(pictures.names[1]));
    button->setUncheckedClickedPixmap(barPicture(pictures.names[2]));
    // On this button the "clicked" role is the resting look of the checked state; the pressed
    // looks have setters of their own.
    button->setClickedPixmap(barPicture(pictures.names[3]));
    button->setCheckedOverPixmap(barPicture(pictures.names[4]));
    button->setCheckedClickedPixmap(barPicture(pictures.names[5]));
    button->update();
}
