#pragma once

#include <QWidget>

class QAbstractButton;

// A track's row in the tracks panel, as the panel's controller and its column see it: the
// buttons the tool bar's resets click, and the panel's playback state. The rows themselves
// (name, instrument, volume, pan) derive from it.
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
};
