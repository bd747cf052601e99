#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSignalBlocker>
#include <QWidget>

namespace kv {
class Track;
}

// A track's row in the tracks panel, as the panel's controller and its column see it: the
// buttons the tool bar's resets click, the track it stands for, the panel's playback state and
// the track changes the column passes on. The rows themselves (name, instrument, volume, pan)
// derive from it.
class TracksPanelRow : public QWidget
{
public:
    enum State
    {
        Stopped,
        Playing,
        Loading,
    };

    using QWidget::QWidget;

    virtual QAbstractButton* soloButton() const = 0;
    virtual QAbstractButton* muteButton() const = 0;
    virtual QAbstractButton* viewButton() const = 0;
    virtual void setState(State) {}

    int trackIndex() const { return m_track; }
    // Binds the row to the track now at `index` (after tracks were added, removed or swapped).
    virtual void setTrackIndex(int index) { m_track = index; }
    // The score renamed, recoloured or changed the sound bank of the row's track.
    virtual void setName(const QString&) {}
    virtual void setColour(QRgb) {}
    virtual void checkSoundBank(const kv::Track&) {}
    // Stops following the score (the track is going, or the panel leaves the score).
    virtual void detach() {}

    // Sets the view button's state without a click, then repaints.
    void setViewChecked(bool checked)
    {
        if (QAbstractButton* button = viewButton()) {
            const QSignalBlocker blocker(button);
            button->setChecked(checked);
        }
        update();
    }

private:
    int m_track = -1;
};
