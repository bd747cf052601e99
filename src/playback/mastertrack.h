#pragma once

#include <QPixmap>
#include <QWidget>

class DevirozoSliderValueModifier;
class QLabel;
class RotarySlider;
class TracksControler;
class VolumeSlider;

namespace kv {
class Score;
namespace evt {
struct AutomationChanged;
struct RemoveBars;
} // namespace evt
} // namespace kv
namespace wyn {
class Conductor;
}

// The tracks panel's row for the whole score, below the track rows: master volume and pan bound
// to the conductor's master volume-and-pan effect, and a detune knob that transposes the whole
// playback by whole semitones. It follows the score's master automations while a conductor is
// attached. Not the score's kv::MasterTrack (the bars every track shares), which it reads.
// GUI thread only.
class MasterTrack : public QWidget
{
    Q_OBJECT
public:
    // Detune knob: 0..140 in steps of 5; 10 per semitone around the centre.
    static constexpr int DetuneMaximum = 140;
    static constexpr int DetuneCentre = 70;

    MasterTrack(QWidget* parent, TracksControler* controller);
    ~MasterTrack() override;

    // Attaches the row to the active document's conductor, or detaches it (null).
    void setConductor(wyn::Conductor* conductor);
    wyn::Conductor* conductor() const { return m_conductor; }
    // Playing and loading: automated controls are disabled.
    void disableAutomatedControls();
    // Stopped: the controls are enabled (pan only without MIDI output).
    void enableControls();
    // Enables the pan control exactly when the sound engine does not play through MIDI.
    void updatePanForMidi();
    // Reads whether master volume and pan are automated and shows it on their controls.
    void updateAutomationState();

    // Semitones a detune knob value stands for, and the label shown for them.
    static int semitonesForDetune(int knobValue);
    static QString detuneLabel(int semitones);

    VolumeSlider* volumeSlider() const { return m_volumeSlider; }
    RotarySlider* panKnob() const { return m_panKnob; }
    RotarySlider* detuneKnob() const { return m_detuneKnob; }
    QLabel* detuneLabelWidget() const { return m_detuneLabel; }
    DevirozoSliderValueModifier* volumeControl() const { return m_volumeControl; }
    DevirozoSliderValueModifier* panControl() const { return m_panControl; }

    QSize sizeHint() const override;

    // Score events followed while attached.
    void onEvent(const kv::evt::AutomationChanged& event);
    void onEvent(const kv::evt::RemoveBars& event);

public slots:
    void transpositionChanged();
    // No automation editor exists: the automation buttons lead nowhere.
    void showTrackVolumeAutomationDialog();
    void showTrackPanAutomationDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onAutomationChanged();
    void followScore(kv::Score* score);

    TracksControler* m_controller;
    VolumeSlider* m_volumeSlider;
    RotarySlider* m_panKnob;
    RotarySlider* m_detuneKnob;
    QLabel* m_detuneLabel;
    DevirozoSliderValueModifier* m_volumeControl;
    DevirozoSliderValueModifier* m_panControl;
    QPixmap m_background;
    int m_backgroundWidth = -1;
    wyn::Conductor* m_conductor = nullptr;
    kv::Score* m_score = nullptr;
};
