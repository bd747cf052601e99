/*
 * Collects an Ogg Vorbis file in one growing byte array, decodes it through vorbisfile callbacks
 * that read that array, and hands stereo frames to the audio output. beginPreview() clears the old
 * state, bytes arrive through readyRead() or startFromBytes(), and startDecoding() opens the
 * decoder and fills a play buffer of two halves. The fill plays the first half, slides the second
 * down and decodes the next behind it. m_decoderLock guards decoder and play state, m_bufferLock
 * the bytes. The callbacks take the buffer lock themselves, so it must not be held around a
 * vorbisfile call.
 */
#include "online/plenoraoggvorbisfeeder.h"

#include "wyn/audiocore.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Frames in one half of the play buffer, and also the most one fillChunk() call may be asked for,
// so that a chunk crosses into the second half at most once.
constexpr int kHalf = PlenoraOggVorbisFeeder::kHalfSize;

} // namespace

PlenoraOggVorbisFeeder::PlenoraOggVorbisFeeder(QObject* parent)
    : wyn::AudioFeeder(QStringLiteral("Plenora vorbis Preview stream"), parent),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_decoder(std::make_unique<OggVorbis_File>())
{
    for (int c = 0; c < 2; ++c) {
        m_play[c] = std::make_unique<float[]>(2 * kHalf);
        m_overflow[c] = std::make_unique<float[]>(kOverflowSize);
    }
    std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
    m_downloadTimer.setSingleShot(true);
    connect(&m_downloadTimer, &QTimer::timeout, this, &PlenoraOggVorbisFeeder::cutDownload);
    wyn::AudioCore::getInstance().setBuffersSize(1024);
}

PlenoraOggVorbisFeeder::~PlenoraOggVorbisFeeder()
{
    // The reply goes first so that no slot runs during teardown. The decoder is closed while the
    // members still exist, because ov_clear() calls back into this object.
    dropReply();
    QMutexLocker decoder(&m_decoderLock);
    closeDecoder();
}

void PlenoraOggVorbisFeeder::setDownloadLimits(qint64 maxBytes, int maxMilliseconds)
{
    m_maxBytes = maxBytes;
    m_maxDownloadMs = maxMilliseconds;
}

qint64 PlenoraOggVorbisFeeder::bufferedBytes() const
{
    QMutexLocker lock(&m_bufferLock);
    return m_data.size();
}

void PlenoraOggVorbisFeeder::dropReply()
{
    m_downloadTimer.stop();
    if (m_reply == nullptr)
        return;
    // Disconnecting comes before abort(), which itself makes the reply signal an error and its
    // end; error() would then clear the id and report a failure for a deliberate stop.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    // Deleted later, not at once: readyRead() can reach this point through cutDownload() while the
    // reply is still emitting its signal.
    m_reply->deleteLater();
    m_reply = nullptr;
    m_downloading = false;
}

void PlenoraOggVorbisFeeder::closeDecoder()
{
    // ov_clear() runs closeCallback(), which locks m_bufferLock. The caller therefore holds the
    // decoder lock but not the buffer lock, which is not recursive.
    if (m_decoderOpen) {
        ov_clear(m_decoder.get());
        m_decoderOpen = false;
    }
}

void PlenoraOggVorbisFeeder::silenceAll()
{
    for (int c = 0; c < 2; ++c) {
        std::fill_n(m_play[c].get(), 2 * kHalf, 0.0f);
        std::fill_n(m_overflow[c].get(), kOverflowSize, 0.0f);
    }
    // Dropping the count discards leftover converted frames, so the tail of one preview cannot
    // sound at the start of the next. Callers hold the decoder lock.
    m_overflowCount = 0;
}

void PlenoraOggVorbisFeeder::startDownload(const QString& id, const QString& url)
{
    beginPreview(id);
    m_url = url;
    QNetworkRequest request{QUrl(url)};
    m_reply = m_network->get(request);
    m_downloading = true;
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            &PlenoraOggVorbisFeeder::downloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &PlenoraOggVorbisFeeder::finished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &PlenoraOggVorbisFeeder::error);
    connect(m_reply, &QNetworkReply::readyRead, this, &PlenoraOggVorbisFeeder::readyRead);
    // A limit of zero or less leaves the download without a time limit.
    if (m_maxDownloadMs > 0)
        m_downloadTimer.start(m_maxDownloadMs);
}

void PlenoraOggVorbisFeeder::startFromBytes(const QString& id, const QByteArray& file)
{
    beginPreview(id);
    m_url.clear();
    qint64 size = 0;
    {
        QMutexLocker lock(&m_bufferLock);
        m_data = file.left(m_maxBytes);
        size = m_data.size();
    }
    m_received = size;
    m_total = size;
    // Set before decoding, since startDecoding() fixes the end of a file shorter than the play
    // buffer only when the download counts as complete.
    m_downloadDone = true;
    m_estimateActive = false;
    decodeWholeDownload();
}

void PlenoraOggVorbisFeeder::beginPreview(const QString& id)
{
    dropReply();
    m_id = id;

    // The output has stopped pulling; the stopped flag keeps a late fill out as well.
    m_stopped = true;
    {
        // Decoder lock first, then buffer lock, and the decoder is closed before the inner lock is
        // taken because closing it takes that lock too.
        QMutexLocker decoder(&m_decoderLock);
        closeDecoder();
        {
            QMutexLocker lock(&m_bufferLock);
            m_data.clear();
            m_readPos = 0;
            m_deviceOpen = true;
        }
        silenceAll();
        m_readPosition = 0;
        m_endAt = -1;
        m_sourceRate = 0;
        m_havePrev = false;
        m_phase = 0.0;
        m_served = 0;
    }
    m_firstEstimate = true;
    m_decodePending = true;
    m_estimateActive = true;
    m_endReached = false;
    m_playing = false;
    m_durationEstimate = 30.0f;
    m_requiredRate = 0;
    m_received = 0;
    m_total = 0;
    m_downloadDone = false;

    m_rateTimer.start();
    m_lastElapsed = 0;
    m_estimateInterval = 500;
    m_lastReceived = 0;
}

void PlenoraOggVorbisFeeder::setId(const QString& id)
{
    m_id = id;
    dropReply();
}

void PlenoraOggVorbisFeeder::play()
{
    // Playback goes on from the current read position: stop() leaves the buffers and the decoder
    // as they are. m_playing also keeps finished() from opening the decoder again under a running
    // preview.
    m_stopped = false;
    m_playing = true;
}

void PlenoraOggVorbisFeeder::stop()
{
    m_stopped = true;
    m_playing = false;
}

void PlenoraOggVorbisFeeder::readyRead()
{
    if (m_reply == nullptr)
        return;
    bool capped = false;
    qint64 size = 0;
    {
        // The append may move the array's storage while the audio thread copies from it in
        // readCallback(), hence the lock. It is released before cutDownload() or startDecoding(),
        // which both take it again.
        QMutexLocker lock(&m_bufferLock);
        const QByteArray bytes = m_reply->readAll();
        const qint64 room = std::max<qint64>(0, m_maxBytes - m_data.size());
        // Only what fits is kept: with 100 bytes of room and 300 arriving, 100 are appended and
        // the download is cut there.
        capped = bytes.size() > room;
        m_data.append(bytes.constData(), std::min<qint64>(room, bytes.size()));
        size = m_data.size();
    }
    if (capped) {
        cutDownload();
        return;
    }
    if (m_decodePending && (m_startThreshold <= 0 || size >= m_startThreshold)) {
        // A failed open leaves m_decodePending set, so the next arrival tries again from the first
        // byte with more data.
        if (startDecoding() == 0)
            m_decodePending = false;
    }
}

void PlenoraOggVorbisFeeder::cutDownload()
{
    if (m_reply == nullptr)
        return;
    dropReply();
    const qint64 size = bufferedBytes();
    // Equal counts together with the done flag make downloadComplete() true, so the decoder
    // running out of bytes is taken as the end of the preview rather than as a wait for more.
    m_received = size;
    m_total = size;
    m_downloadDone = true;
    if (!m_id.isEmpty())
        emit downloadCompleted(m_id);
    if (!m_playing && m_decodePending) {
        m_estimateActive = false;
        decodeWholeDownload();
    }
}

void PlenoraOggVorbisFeeder::decodeWholeDownload()
{
    if (startDecoding() == 0) {
        m_decodePending = false;
        return;
    }
    // Every byte is there and still nothing decodes: the preview is damaged. Tell the view, as
    // for a failed download, so that it does not wait for a start that never comes.
    m_decodePending = false;
    m_stopped = true;
    // The id is cleared before the signal goes out; the copy tells whether there was still a
    // preview to report on.
    const QString id = m_id;
    m_id.clear();
    if (!id.isEmpty())
        emit downloadError(QNetworkReply::UnknownContentError);
}

void PlenoraOggVorbisFeeder::downloadProgress(qint64 received, qint64 total)
{
    const qint64 elapsed = m_rateTimer.elapsed();
    m_lastElapsed = elapsed;
    m_received = received;
    m_total = total;
    // Rates are measured over windows longer than 500 ms, in KiB per second; the timer and the
    // byte mark restart together after each window.
    if (elapsed > m_estimateInterval) {
        const qint64 rate =
            static_cast<qint64>(((received - m_lastReceived) / 1024.0) / (elapsed / 1000.0));
        if (m_estimateActive) {
            if (total > 0 && m_durationEstimate > 1.0f && m_firstEstimate) {
                // The rate needed to fetch the rest in the assumed duration less one second. With
                // 3145728 bytes in total and 245760 received, 2832 KiB remain over 29 s, giving 97
                // KiB/s. Until a window is fast enough, the start waits for two thirds of the
                // file, 2097152 bytes.
                m_requiredRate =
                    ((total - received) / 1024) /
                    std::max<qint64>(1, static_cast<qint64>(m_durationEstimate - 1.0f));
                m_firstEstimate = false;
                m_startThreshold = total * 2 / 3;
            }
            // One fifth of the measured rate is held back as a margin. For a required 97 KiB/s, a
            // measured 122 passes (97.6 cut to 97) and 121 does not; the threshold then falls to
            // 97 * 2048 = 198656 bytes, two seconds at that rate. A required rate of zero gives a
            // threshold of zero, which lets readyRead() start at once.
            if (m_requiredRate <= 0 || static_cast<qint64>(0.8 * rate) >= m_requiredRate)
                m_startThreshold = m_requiredRate * 2048;
        }
        m_rateTimer.start();
        m_lastReceived = received;
    }
    if (total != 0)
        emit loadingProgress(m_id, static_cast<int>(received * 100 / total));
}

void PlenoraOggVorbisFeeder::finished()
{
    if (m_downloading) {
        m_downloadTimer.stop();
        m_reply->deleteLater();
        m_reply = nullptr;
        m_downloading = false;
        m_received = bufferedBytes();
        m_downloadDone = true;
        if (m_id.isEmpty())
            return;
        emit downloadCompleted(m_id);
    }
    // Either playback runs or the decoder was already opened by readyRead(); opening it again
    // would restart the preview from its first frame.
    if (m_playing || !m_decodePending)
        return;
    m_estimateActive = false;
    m_firstEstimate = true;
    m_endReached = false;
    decodeWholeDownload();
}

void PlenoraOggVorbisFeeder::error(QNetworkReply::NetworkError code)
{
    // The reply reports nothing more: its finished() must not start decoding a partial file.
    m_downloadTimer.stop();
    if (m_reply != nullptr) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_stopped = true;
    m_downloading = false;
    m_id.clear();
    emit downloadError(code);
}

bool PlenoraOggVorbisFeeder::downloadComplete() const
{
    const qint64 total = m_total.load();
    // The total must be positive, or the state before the first progress report, 0 of 0 bytes,
    // would pass as complete.
    return m_downloadDone.load() || (total > 0 && m_received.load() == total);
}

size_t PlenoraOggVorbisFeeder::readCallback(void* ptr, size_t size, size_t count, void* source)
{
    // Runs on the GUI thread while startDecoding() opens the decoder and on the audio thread
    // during fills. The answer is a byte count, which matches the expected item count because
    // vorbisfile asks for items of size 1.
    auto* self = static_cast<PlenoraOggVorbisFeeder*>(source);
    QMutexLocker lock(&self->m_bufferLock);
    errno = 0;
    if (!self->m_deviceOpen || size == 0)
        return 0;
    const qint64 available = self->m_data.size() - self->m_readPos;
    const qint64 wanted = static_cast<qint64>(size * count);
    const qint64 n = std::clamp<qint64>(wanted, 0, std::max<qint64>(0, available));
    std::memcpy(ptr, self->m_data.constData() + self->m_readPos, static_cast<size_t>(n));
    self->m_readPos += n;
    // The decoder reads a zero answer with errno set as a read error, not as data to come.
    errno = 0;
    return static_cast<size_t>(n);
}

int PlenoraOggVorbisFeeder::seekCallback(void*, std::int64_t, int)
{
    // Refusing to seek makes vorbisfile treat the source as a forward-only stream, so opening it
    // does not look for the end of a file that may still be arriving.
    return -1;
}

int PlenoraOggVorbisFeeder::closeCallback(void* source)
{
    auto* self = static_cast<PlenoraOggVorbisFeeder*>(source);
    QMutexLocker lock(&self->m_bufferLock);
    self->m_deviceOpen = false;
    return 0;
}

long PlenoraOggVorbisFeeder::tellCallback(void* source)
{
    auto* self = static_cast<PlenoraOggVorbisFeeder*>(source);
    QMutexLocker lock(&self->m_bufferLock);
    return static_cast<long>(self->m_readPos);
}

int PlenoraOggVorbisFeeder::startDecoding()
{
    int result = 0;
    {
        QMutexLocker decoder(&m_decoderLock);
        // A decoder left open by an earlier attempt is released before the next open.
        closeDecoder();
        {
            QMutexLocker lock(&m_bufferLock);
            // The close callback of an earlier decoder closed the device; reopen it over the
            // bytes received so far.
            m_deviceOpen = true;
            // Each attempt reads from the first byte again, since the Vorbis headers stand at the
            // start of the stream.
            m_readPos = 0;
        }
        const ov_callbacks callbacks{
            &PlenoraOggVorbisFeeder::readCallback, &PlenoraOggVorbisFeeder::seekCallback,
            &PlenoraOggVorbisFeeder::closeCallback, &PlenoraOggVorbisFeeder::tellCallback};
        // The buffer lock is free again here because opening already reads through readCallback().
        // `this` is the source pointer handed back to each callback.
        result = ov_open_callbacks(this, m_decoder.get(), nullptr, 0, callbacks);
        if (result < 0) {
            // ov_open_callbacks leaves the state cleared on failure.
            std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
            return result;
        }
        m_decoderOpen = true;
        const vorbis_info* info = ov_info(m_decoder.get(), -1);
        m_sourceRate = info != nullptr ? info->rate : 0;
        m_step = m_sourceRate > 0 ? double(m_sourceRate) / wyn::AudioFeeder::kSampleRate : 1.0;
        m_havePrev = false;
        m_phase = 0.0;
        silenceAll();
        m_readPosition = 0;
        m_endAt = -1;
        m_served = 0;
        const int first = decodeBlock(m_play[0].get(), m_play[1].get());
        const int second =
            first < kHalf ? 0 : decodeBlock(m_play[0].get() + kHalf, m_play[1].get() + kHalf);
        // A short half means the end only when no more bytes will come. With 300 frames in the
        // first half m_endAt is 300; with a full first half and 300 in the second it is 2348.
        // Otherwise it stays -1 and later fills look for the end.
        if (downloadComplete() && (first < kHalf || second < kHalf)) {
            m_endAt = first < kHalf ? first : kHalf + second;
            m_endReached = true;
        }
    }
    // Emitted after the decoder lock is released: a directly connected slot that takes the
    // output's lock would otherwise reverse the lock order.
    emit playbackStarted(m_id);
    return 0;
}

void PlenoraOggVorbisFeeder::appendConverted(float l, float r)
{
    // Frames beyond the capacity are dropped rather than written past the arrays.
    if (m_overflowCount >= kOverflowSize)
        return;
    m_overflow[0][m_overflowCount] = l;
    m_overflow[1][m_overflowCount] = r;
    ++m_overflowCount;
}

int PlenoraOggVorbisFeeder::decodeIntoOverflow()
{
    // Room for the converted frames of one read, whatever the source rate.
    const double outPerIn = m_step > 0.0 ? 1.0 / m_step : 1.0;
    const int room = kOverflowSize - m_overflowCount - 2;
    // Slow sources grow when converted, so fewer frames are read. At 8000 Hz each becomes about
    // 5.51, so an empty overflow gives 8190 / 5.51 = 1485, less one: 1484 frames. At 22050 Hz the
    // cap of 2048 applies.
    const int maxSource = std::min(kHalf, static_cast<int>(room / std::max(1.0, outPerIn)) - 1);
    if (maxSource <= 0)
        return 0;
    float** pcm = nullptr;
    int link = 0;
    // A hole (a lost or damaged page, or the seam between two chained streams) is stepped over;
    // only the end of the data or a hard error ends the preview.
    long got = OV_HOLE;
    for (int holes = 0; got == OV_HOLE && holes < 64; ++holes)
        got = ov_read_float(m_decoder.get(), &pcm, maxSource, &link);
    if (got <= 0 || pcm == nullptr)
        return 0;
    const vorbis_info* info = ov_info(m_decoder.get(), link);
    if (info == nullptr || info->channels < 1 || info->rate <= 0)
        return 0;
    const float* left = pcm[0];
    const float* right = info->channels > 1 ? pcm[1] : pcm[0];
    const int before = m_overflowCount;
    // A chained stream may come at another rate, so the step is taken anew from the link just
    // read.
    if (info->rate != m_sourceRate) {
        m_sourceRate = info->rate;
        m_step = static_cast<double>(info->rate) / wyn::AudioFeeder::kSampleRate;
    }
    if (m_sourceRate == wyn::AudioFeeder::kSampleRate) {
        for (long i = 0; i < got; ++i)
            appendConverted(left[i], right[i]);
    } else {
        // Linear interpolation between consecutive source frames.
        for (long i = 0; i < got; ++i) {
            if (!m_havePrev) {
                m_prev[0] = left[i];
                m_prev[1] = right[i];
                m_havePrev = true;
                m_phase = 0.0;
                continue;
            }
            // m_phase is the position between the previous frame (0) and the current one (1). At
            // 22050 Hz the step is 0.5, giving outputs at 0 and 0.5 for each source frame. At
            // 88200 Hz the step is 2: one output at 0, then 1 is carried over and the next source
            // frame yields none.
            while (m_phase < 1.0) {
                const float t = static_cast<float>(m_phase);
                appendConverted(m_prev[0] + (left[i] - m_prev[0]) * t,
                                m_prev[1] + (right[i] - m_prev[1]) * t);
                m_phase += m_step;
            }
            m_phase -= 1.0;
            m_prev[0] = left[i];
            m_prev[1] = right[i];
        }
    }
    const int added = m_overflowCount - before;
    // A read that only primed the resampler still counts as progress.
    return added > 0 ? added : 1;
}

int PlenoraOggVorbisFeeder::decodeBlock(float* left, float* right)
{
    int delivered = 0;
    while (delivered < kHalf) {
        // The decoder is asked only when the overflow is empty, which gives it the whole buffer as
        // room.
        if (m_overflowCount == 0 && (!m_decoderOpen || decodeIntoOverflow() <= 0))
            break;
        const int take = std::min(m_overflowCount, kHalf - delivered);
        std::copy_n(m_overflow[0].get(), take, left + delivered);
        std::copy_n(m_overflow[1].get(), take, right + delivered);
        delivered += take;
        // What did not fit moves to the front for the next block: of 3000 frames, 2048 are taken
        // and 952 stay. The ranges may overlap, which copy_n allows here because it copies forward
        // to a lower address.
        const int rest = m_overflowCount - take;
        std::copy_n(m_overflow[0].get() + take, rest, m_overflow[0].get());
        std::copy_n(m_overflow[1].get() + take, rest, m_overflow[1].get());
        m_overflowCount = rest;
    }
    std::fill(left + delivered, left + kHalf, 0.0f);
    std::fill(right + delivered, right + kHalf, 0.0f);
    return delivered;
}

int PlenoraOggVorbisFeeder::fillChunk(float** channels, int channelCount, int offset, int frames)
{
    if (m_stopped)
        return 0;
    if (m_endAt >= 0) {
        // The last chunk is shortened to the frames left, and the call after it finds none and
        // sets the stopped flag.
        frames = std::min(frames, m_endAt - m_readPosition);
        if (frames <= 0) {
            m_stopped = true;
            return 0;
        }
    }
    auto write = [&](int dst, const float* l, const float* r, int n) {
        if (channelCount == 1) {
            for (int i = 0; i < n; ++i)
                channels[0][offset + dst + i] = 0.5f * (l[i] + r[i]);
            return;
        }
        std::copy_n(l, n, channels[0] + offset + dst);
        std::copy_n(r, n, channels[1] + offset + dst);
        for (int c = 2; c < channelCount; ++c)
            std::fill_n(channels[c] + offset + dst, n, 0.0f);
    };
    float* left = m_play[0].get();
    float* right = m_play[1].get();
    if (m_readPosition + frames < kHalf) {
        write(0, left + m_readPosition, right + m_readPosition, frames);
        m_readPosition += frames;
        return frames;
    }
    // The chunk reaches the end of the first half. From position 1800, 512 frames split into 248
    // before the slide and 264 after it, and reading goes on at 264. The head must be written
    // before the second half overwrites it.
    const int head = kHalf - m_readPosition;
    write(0, left + m_readPosition, right + m_readPosition, head);
    std::copy_n(left + kHalf, kHalf, left);
    std::copy_n(right + kHalf, kHalf, right);
    const int rest = frames - head;
    write(head, left, right, rest);
    m_readPosition = rest;
    if (m_endAt >= 0) {
        // The end index moves down with the data, for example from 2548 to 500. It cannot turn
        // negative: frames were clipped to it, so a chunk gets here only when the end lies at or
        // beyond the first half.
        m_endAt -= kHalf;
        std::fill_n(left + kHalf, kHalf, 0.0f);
        std::fill_n(right + kHalf, kHalf, 0.0f);
        return frames;
    }
    // If the decoder runs dry while a download of known length continues, the gap is silence and
    // the next slide asks it again.
    const int delivered = decodeBlock(left + kHalf, right + kHalf);
    if (delivered == kHalf)
        return frames;
    if (downloadComplete()) {
        m_endAt = kHalf + delivered;
        m_endReached = true;
    } else if (m_received.load() > m_total.load()) {
        // No length announced and the data ran dry: the preview ends here.
        m_stopped = true;
        silenceAll();
    }
    return frames;
}

int PlenoraOggVorbisFeeder::operator()(float** channels, int channelCount, int frames)
{
    if (m_stopped || channelCount < 1 || frames <= 0)
        return 0;
    // The audio thread never waits for the GUI thread. Silence is answered as a full count, since
    // 0 would mean the preview has ended, and it is not added to m_served.
    if (!m_decoderLock.tryLock()) {
        // The GUI thread is (re)opening the decoder: play silence meanwhile.
        for (int c = 0; c < channelCount; ++c)
            std::fill_n(channels[c], frames, 0.0f);
        return frames;
    }
    if (!m_decoderOpen) {
        // Nothing was ever decoded for this preview.
        m_decoderLock.unlock();
        m_stopped = true;
        return 0;
    }
    int written = 0;
    while (written < frames) {
        const int n = fillChunk(channels, channelCount, written, std::min(kHalf, frames - written));
        // A short count marks the end: with 300 frames left and 1000 wanted, the first chunk gives
        // 300, the second 0, and 300 is answered.
        if (n <= 0)
            break;
        written += n;
    }
    m_decoderLock.unlock();
    m_served += written;
    return written;
}
