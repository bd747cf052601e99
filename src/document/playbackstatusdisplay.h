#pragma once

namespace kv {
class ScoreCursor;
}

// The cells outside a document view that show where playback is: the status bar's load, time,
// tempo, page and bar cells. The view calls them on each audio notification, in that order.
// GUI thread only.
class PlaybackStatusDisplay
{
public:
    virtual ~PlaybackStatusDisplay();

    // The sound engine's processor load in percent.
    virtual void updateWynLoad(int percent) = 0;
    // The playing position and the score's length, each in minutes and seconds.
    virtual void updatePlayingTimeProgression(int minutes, float seconds, int totalMinutes,
                                              float totalSeconds) = 0;
    // The tempo written in the score and its note value (1 eighth, 2 quarter, 3 dotted quarter,
    // 4 half, 5 dotted half); the shown tempo is multiplied by both factors.
    virtual void updateTempo(float tempo, int unit, float coefficient, float factor) = 0;
    // The page of `cursor` (the edit cursor moved to the playing bar).
    virtual void updatePageNumber(const kv::ScoreCursor* cursor) = 0;
    // The playing bar's number and the bar count.
    virtual void updateBarNumber(int bar, int count) = 0;
};
