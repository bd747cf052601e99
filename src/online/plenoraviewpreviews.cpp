// PlenoraView: the audio previews of the library's pages. One preview feeder serves every
// preview; the audio output plays it with the view as the object told of its end.
#include "audio/audiolayer.h"
#include "online/libraryhost.h"
#include "online/librarylink.h"
#include "online/plenoraoggvorbisfeeder.h"
#include "online/plenoraview.h"

void PlenoraView::audioPreviewClicked(const QString& id, const QString& url)
{
    AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr;
    if (audio)
        audio->setFeeder(this, m_feeder.get());
    m_previewStarting = true;
    m_feeder->stop();
    if (audio)
        audio->stop(true);
    if (m_feeder->id() == id) {
        // The preview loading or playing was clicked again: it stops.
        m_feeder->setId(QString());
        runPageCallback(LibraryLink::setStateScript(id, "stop", 0));
        return;
    }
    if (!m_feeder->id().isEmpty())
        runPageCallback(LibraryLink::setStateScript(m_feeder->id(), "stop", 0));
    m_feeder->startDownload(id, url);
    runPageCallback(LibraryLink::setStateScript(id, "load", 0));
}

void PlenoraView::audioPreviewLoadingProgress(const QString& id, int percent)
{
    const AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr;
    if (!audio || !audio->isPlaying())
        audioPreviewLoading(id, percent);
}

void PlenoraView::audioPreviewLoading(const QString& id, int percent)
{
    runPageCallback(LibraryLink::setStateScript(id, "load", percent));
}

void PlenoraView::audioPreviewReady(const QString& id)
{
    if (!isVisible()) {
        audioPreviewStop(id);
        return;
    }
    runPageCallback(LibraryLink::setStateScript(id, "play", 0));
    if (AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr) {
        // Something else may have taken the output since the click.
        if (audio->currentFeeder() != m_feeder.get())
            audio->setFeeder(this, m_feeder.get());
        audio->play();
    }
    m_previewStarting = false;
}

void PlenoraView::audioPreviewStop(const QString& id)
{
    // A null id (the library feature's) stands for the preview loading or playing, which then
    // stops for good.
    const QString stopped = id.isNull() ? m_feeder->id() : id;
    if (stopped == m_feeder->id())
        m_feeder->setId(QString());
    runPageCallback(LibraryLink::setStateScript(stopped, "stop", 0));
    AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr;
    // Only the preview stops: a score playing is left alone.
    if (audio && audio->currentFeeder() == m_feeder.get())
        audio->stop(true);
    m_feeder->stop();
}

void PlenoraView::abortAudioPlayback()
{
    AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr;
    if (audio && audio->currentFeeder() == m_feeder.get())
        audio->stop(true);
}

void PlenoraView::feederNotifyTerminate(wyn::AudioFeeder* feeder)
{
    // While a click starts a preview, the end reported is that of the one before it.
    if (m_previewStarting || feeder != m_feeder.get())
        return;
    runPageCallback(LibraryLink::setStateScript(m_feeder->id(), "stop", 0));
    m_feeder->stop();
    m_feeder->setId(QString());
}

void PlenoraView::audioDownloadCompleted(const QString& id)
{
    Q_UNUSED(id);
}
