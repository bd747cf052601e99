#pragma once

#include "wyn/audiofeeder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkReply>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

class QNetworkAccessManager;
struct OggVorbis_File;

// Streams one library preview: downloads an Ogg Vorbis file over HTTP into memory, starts
// decoding once enough of it is there to play without running dry, and serves decoded stereo
// frames at 44100 Hz to the audio output. Mono streams are played on both channels and streams
// at other rates are resampled; chained streams play one after the other. A preview that cannot
// be decoded once it has arrived whole is reported as downloadError(UnknownContentError). One
// feeder is reused for every preview.
//
// Threads: the feeder lives on the GUI thread; the network slots, startDownload, setId and
// startDecoding run there. The fill runs on the audio thread under the output's lock. Lock
// order: the output's lock, then the decoder lock (only tried on the audio thread), then the
// buffer lock. Nothing here calls the audio output while holding a lock of its own.
class PlenoraOggVorbisFeeder : public wyn::AudioFeeder
{
    Q_OBJECT
public:
    static constexpr int kHalfSize = 2048;
    static constexpr int kOverflowSize = 8192;
    static constexpr qint64 kDefaultMaxBytes = 8 * 1024 * 1024;
    static constexpr int kDefaultMaxDownloadMs = 120000;

    explicit PlenoraOggVorbisFeeder(QObject* parent = nullptr);
    ~PlenoraOggVorbisFeeder() override;

    // Begins a new preview: aborts a running download silently and fetches url. The audio
    // output must have stopped pulling this feeder. GUI thread.
    void startDownload(const QString& id, const QString& url);
    // Begins a new preview from a whole file in memory (at most the byte limit), as if its
    // download had just finished. GUI thread.
    void startFromBytes(const QString& id, const QByteArray& file);
    // Sets the id; a running download is aborted without reporting anything. GUI thread.
    void setId(const QString& id);
    QString id() const { return m_id; }

    // Downloads beyond this many bytes or milliseconds are cut; what arrived until then plays
    // as the whole preview. GUI thread, before startDownload.
    void setDownloadLimits(qint64 maxBytes, int maxMilliseconds);
    // Bytes received for the current preview. Any thread (takes the buffer lock).
    qint64 bufferedBytes() const;
    // True while a reply is running. GUI thread.
    bool isDownloading() const { return m_downloading; }

    // Writes up to frames frames to channels 0 and 1 (a single channel gets their mean, further
    // channels silence); answers the frames written, 0 once ended or stopped. Audio thread.
    int operator()(float** channels, int channelCount, int frames) override;
    bool songEnded() const override { return false; }
    // Clears the stopped flag. Under the output's lock or on the GUI thread.
    void play() override;
    // The next fill answers 0. Any thread.
    void stop() override;
    void fadeout() override {}
    // Frames served since the preview started. Any thread.
    std::int64_t currentPosInSample() const override { return m_served.load(); }

    // Opens the decoder over the bytes received so far and decodes both halves of the play
    // buffer; answers 0 or the decoder's negative error code. GUI thread.
    int startDecoding();

signals:
    void playbackStarted(QString id);
    void playbackStopped(QString id);
    void loadingProgress(QString id, int percent);
    void ready(QString id);
    void downloadError(QNetworkReply::NetworkError code);
    void downloadCompleted(QString id);

public slots:
    void downloadProgress(qint64 received, qint64 total);
    void finished();
    void error(QNetworkReply::NetworkError code);
    void readyRead();

private:
    static size_t readCallback(void* ptr, size_t size, size_t count, void* source);
    static int seekCallback(void* source, std::int64_t offset, int whence);
    static int closeCallback(void* source);
    static long tellCallback(void* source);

    // Aborts a running download and resets every play and download state for a new preview.
    void beginPreview(const QString& id);
    void dropReply();
    void cutDownload();
    void closeDecoder();
    // Starts decoding once every byte has arrived; when even that fails, the preview is damaged
    // and downloadError(UnknownContentError) tells the view.
    void decodeWholeDownload();
    // Fills left/right with kHalfSize frames (silence after the frames delivered); answers the
    // frames delivered.
    int decodeBlock(float* left, float* right);
    // Decodes one packet into the overflow as stereo 44100 Hz frames; answers the frames added,
    // 0 or less when the decoder has nothing.
    int decodeIntoOverflow();
    void appendConverted(float l, float r);
    int fillChunk(float** channels, int channelCount, int offset, int frames);
    bool downloadComplete() const;
    void silenceAll();

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::atomic<bool> m_stopped{true};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_endReached{false};
    bool m_decodePending = false;
    QString m_url;
    QString m_id;
    bool m_downloading = false;
    QNetworkReply* m_reply = nullptr;
    QTimer m_downloadTimer;
    qint64 m_maxBytes = kDefaultMaxBytes;
    int m_maxDownloadMs = kDefaultMaxDownloadMs;

    // Guarded by m_bufferLock.
    QByteArray m_data;
    qint64 m_readPos = 0;
    bool m_deviceOpen = false;
    mutable QMutex m_bufferLock;

    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_total{0};
    // The reply finished (or was cut): every byte of the preview is in m_data.
    std::atomic<bool> m_downloadDone{false};

    float m_durationEstimate = 30.0f;
    qint64 m_startThreshold = 256000;
    qint64 m_requiredRate = 0;
    bool m_firstEstimate = true;
    bool m_estimateActive = false;
    QElapsedTimer m_rateTimer;
    qint64 m_lastElapsed = 0;
    qint64 m_estimateInterval = 500;
    qint64 m_lastReceived = 0;

    // Play state: used by the audio thread under m_decoderLock (tried, never waited for), and by
    // the GUI thread under the same lock while the output does not pull.
    QMutex m_decoderLock;
    std::unique_ptr<float[]> m_play[2];     // 2 x kHalfSize frames per channel
    std::unique_ptr<float[]> m_overflow[2]; // kOverflowSize frames per channel
    int m_overflowCount = 0;
    int m_readPosition = 0;
    // Index in the play buffer where the preview's last frame ends; -1 while unknown.
    int m_endAt = -1;
    std::unique_ptr<OggVorbis_File> m_decoder;
    bool m_decoderOpen = false;
    // Resampling of streams not at 44100 Hz: source frames per output frame, the previous source
    // frame and the output's position after it.
    long m_sourceRate = 0;
    double m_step = 1.0;
    double m_phase = 0.0;
    float m_prev[2] = {0.0f, 0.0f};
    bool m_havePrev = false;
    std::atomic<std::int64_t> m_served{0};
};
