#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QMetaObject>
#include <QPointer>

class AudioLayer;

namespace wyn {
class AudioFeeder;
}

// Play, pause, stop, loops, metronome and speed trainer. While the attached view's document
// plays, the audio output's periodic notification drives that view's playback following.
class TransportFeature : public KillerFeature
{
    Q_OBJECT
public:
    TransportFeature();
    ~TransportFeature() override;

    // Starts (true) or stops (false) playback of the attached view's document.
    void switchPlayPause(bool play);
    // The view the audio output's notification is connected to, or null.
    DocumentView* notifiedView() const;

public slots:
    // The audio output's report that `feeder` played to its end (GUI thread).
    void feederNotifyTerminate(wyn::AudioFeeder* feeder);

private:
    void startPlayback();
    void stopPlayback();
    // Plays from the edit cursor's bar and beat, over the whole score.
    void positionConductor();
    void connectNotification(DocumentView* view);
    void disconnectNotification();
    void setRendererPlaying(bool on);

    QMetaObject::Connection m_notification;
    QPointer<DocumentView> m_notifiedView;
};
