#pragma once

#include "playback/trackspanelrow.h"

#include <QPixmap>

class DevirozoSliderValueModifier;
class QPushButton;
class RotarySlider;
class TracksControler;
class VolumeSlider;

namespace kv {
class AutomationContainer;
class Score;
namespace evt {
struct AutomationChanged;
struct RemoveBars;
} // namespace evt
} // namespace kv

// One track's row in the tracks panel: instrument picture, number and name, solo, mute and view
// buttons, a warning for a missing sound bank, and volume and pan bound to the track's channel
// strip in the sound engine. Solo and mute tell the score, which the playback follows; view
// toggles the track in the document view. None of them edits the score: the document stays
// unmodified. While it follows a score it keeps up with the track's automations. Not the score's
// kv::TrackView (one kind of staff of a track in a score view). GUI thread only.
class TrackView : public TracksPanelRow
{
    Q_OBJECT
public:
    // Where the name is drawn, and the double click that opens the track's properties.
    static constexpr QRect NameArea{39, 0, 169, 21};

    // The row of track `track` of `score`, following it, with its buttons in the track's state.
    static TrackView* create(TracksControler* controller, kv::Score* score, int track,
                             QWidget* parent);

    // Falls back to a black 24 x 16 picture when the icon cannot be loaded.
    TrackView(QWidget* parent, TracksControler* controller, int track, const QString& name,
              const QString& iconPath, QRgb colour);
    ~TrackView() override;

    QAbstractButton* soloButton() const override;
    QAbstractButton* muteButton() const override;
    QAbstractButton* viewButton() const override;
    QPushButton* warningButton() const { return m_warning; }
    VolumeSlider* volumeSlider() const { return m_volumeSlider; }
    RotarySlider* panKnob() const { return m_panKnob; }
    DevirozoSliderValueModifier* volumeControl() const { return m_volumeControl; }
    DevirozoSliderValueModifier* panControl() const { return m_panControl; }
    const QPixmap& icon() const { return m_icon; }
    QRgb colour() const { return m_colour; }
    const QString& name() const { return m_name; }
    kv::Score* score() const { return m_score; }
    bool isStopped() const { return m_stopped; }

    // Follows `score` (automations, button clicks); nothing when it follows it already.
    void setScore(kv::Score* score);
    void detach() override;
    // Binds volume and pan to the channel strip of the track's musician.
    void setTrackIndex(int index) override;
    void setName(const QString& name) override;
    void setColour(QRgb colour) override;
    void setSoloChecked(bool checked);
    void setMuteChecked(bool checked);
    // Shows the warning button when the track's sound bank is missing or stands in for another.
    void checkSoundBank(const kv::Track& track) override;
    void setState(State state) override;
    void setStoppedState();
    void setPlayingState();
    void setLoadingState();

    // The text the row shows: "<number>. <name>" with several tracks, before eliding.
    QString displayText() const;
    // Reads whether volume and pan are automated and shows it on their controls.
    void updateAutomationState();

    QSize sizeHint() const override;

    void onEvent(const kv::evt::AutomationChanged& event);
    void onEvent(const kv::evt::RemoveBars& event);

public slots:
    void soloChanged(bool on);
    void muteChanged(bool on);
    void viewChanged(bool on);
    // No automation editor exists: the automation buttons lead nowhere.
    void showTrackVolumeAutomationDialog();
    void showTrackPanAutomationDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* makeButton(const QString& normal, const QString& over, const QString& checked,
                            QRect geometry, const QString& toolTip);
    // Sets the track's playback state through `set` (on) or back to default (off).
    void changePlayback(bool on, bool (kv::Score::*set)(int), QPushButton* other);
    void disableAutomatedControls();
    // The track's volume and pan automations, or null without score or track.
    const kv::AutomationContainer* automations() const;

    TracksControler* m_controller;
    kv::Score* m_score = nullptr;
    bool m_current = false;
    bool m_backgroundBuilt = false;
    bool m_stopped = false;
    QPixmap m_icon;
    QPixmap m_background;
    int m_backgroundWidth;
    QString m_name;
    QRgb m_colour;
    QPushButton* m_solo;
    QPushButton* m_mute;
    QPushButton* m_view;
    QPushButton* m_warning;
    VolumeSlider* m_volumeSlider;
    RotarySlider* m_panKnob;
    DevirozoSliderValueModifier* m_volumeControl;
    DevirozoSliderValueModifier* m_panControl;
};
