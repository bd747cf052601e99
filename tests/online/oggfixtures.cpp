/*
 * Makes Ogg Vorbis data in memory and reads it back through libvorbisfile, which serves as the
 * reference decoder. encodeTone hands generated samples to the Vorbis encoder in chunks and
 * collects the finished Ogg pages in a byte array. decodeAll goes the other way: the library pulls
 * the bytes through readMemory, which keeps its place in a Memory, and the samples are gathered by
 * channel. Both throw std::runtime_error when the library refuses to start.
 */
#include "online/oggfixtures.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace oggfixtures {

namespace {

void appendPage(QByteArray& out, const ogg_page& page)
{
    // Header and body are separate buffers inside the Ogg stream and later calls may reuse them,
    // so both are copied at once.
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

struct Memory
{
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readMemory(void* ptr, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<Memory*>(source);
    const qsizetype n =
        std::min<qsizetype>(qsizetype(size * count), memory->data->size() - memory->pos);
    std::memcpy(ptr, memory->data->constData() + memory->pos, size_t(n));
    memory->pos += n;
    // vorbisfile takes zero bytes as the end of the file only while errno is 0; a stale value
    // would turn the end into a read error.
    errno = 0;
    return size_t(n);
}

} // namespace

QByteArray encodeTone(int channels, long rate, double seconds, double hz, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    QByteArray out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing closes the header pages here, because Vorbis requires audio to begin on a fresh
    // page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    // Moves every block the encoder has ready through analysis and bitrate management into
    // packets, and writes out the pages they fill. A partly filled page stays in the stream.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage(out, page);
            }
        }
    };
    const long total = std::lround(seconds * double(rate));
    for (long done = 0; done < total;) {
        // Half a second at 44100 Hz is 22050 frames: 21 chunks of 1024, then one of 546.
        const int n = int(std::min<long>(1024, total - done));
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; ++i) {
            // Time counts from the start of the tone, not of the chunk, so the wave runs on
            // without a jump.
            const double t = double(done + i) / double(rate);
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(0.5 * std::sin(2.0 * M_PI * hz * (1.0 + 0.5 * c) * t));
        }
        vorbis_analysis_wrote(&dsp, n);
        drain();
        done += n;
    }
    // Writing zero frames tells the encoder that the input has ended; the drain after it then
    // yields the last packets, and the flush their unfilled page.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

Decoded decodeAll(const QByteArray& file)
{
    Decoded decoded;
    Memory memory{&file};
    OggVorbis_File vf;
    // With no seek callback the data is read straight through as a stream, and with no close
    // callback the bytes stay the caller's.
    if (ov_open_callbacks(&memory, &vf, nullptr, 0,
                          ov_callbacks{readMemory, nullptr, nullptr, nullptr}) < 0)
        throw std::runtime_error("reference decoder cannot open the file");
    const vorbis_info* info = ov_info(&vf, -1);
    decoded.rate = info->rate;
    decoded.channels = info->channels;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i) {
            decoded.left.push_back(pcm[0][i]);
            decoded.right.push_back(pcm[decoded.channels > 1 ? 1 : 0][i]);
        }
    }
    ov_clear(&vf);
    return decoded;
}

} // namespace oggfixtures
