// Encodes a 16-bit PCM WAV file (as tools/renderwav writes it) into an Ogg Vorbis preview.
//
//   preview-encode IN.wav OUT.ogg [SECONDS]      (SECONDS: longest preview, default 30)

#include <vorbis/vorbisenc.h>

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Converts a WAV file to Ogg Vorbis entirely in memory: readWav() extracts the format and samples
// into a Pcm, and main() feeds them block by block to the Vorbis encoder, whose packets are
// gathered into Ogg pages and appended to one byte array. The output file is opened only after
// encoding, so an earlier failure leaves an existing preview untouched. readWav() just returns
// false, while main() turns each failure into a message and exit status 1 through fail().
int fail(const char* message)
{
    std::fprintf(stderr, "preview-encode: %s\n", message);
    return 1;
}

// After readWav() succeeds, channels is 1 or 2 and rate is positive; samples may still end in an
// incomplete frame, which main() drops.
struct Pcm
{
    int channels = 0;
    long rate = 0;
    QByteArray samples; // interleaved little-endian 16-bit
};

// Walks the chunks after the 12-byte RIFF header and stops at the first "data" that follows a
// usable "fmt ". Other chunks are skipped, as is a "data" that comes too early.
bool readWav(const QByteArray& file, Pcm& pcm)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return false;
    qsizetype position = 12;
    bool haveFormat = false;
    while (position + 8 <= file.size()) {
        const QByteArray id = file.mid(position, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + position + 4);
        const qsizetype data = position + 8;
        // The loop condition keeps the difference from going negative. In a 100-byte file a chunk
        // whose data starts at 44 may hold at most 56 bytes; a cut-off file is refused, not
        // encoded in part.
        if (size > static_cast<quint64>(file.size() - data))
            return false;
        if (id == "fmt " && size >= 16) {
            const char* f = file.constData() + data;
            if (qFromLittleEndian<quint16>(f) != 1 || qFromLittleEndian<quint16>(f + 14) != 16)
                return false;
            pcm.channels = qFromLittleEndian<quint16>(f + 2);
            pcm.rate = static_cast<long>(qFromLittleEndian<quint32>(f + 4));
            haveFormat = pcm.channels >= 1 && pcm.channels <= 2 && pcm.rate > 0;
        } else if (id == "data" && haveFormat) {
            pcm.samples = file.mid(data, size);
            return true;
        }
        // Chunks are padded to an even length: 5 bytes at 44 put the next chunk at 50. Without the
        // padding byte every later id would be read one byte off.
        position = data + size + (size & 1);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return fail("usage: preview-encode IN.wav OUT.ogg [SECONDS]");
    const double seconds = argc == 4 ? std::atof(argv[3]) : 30.0;
    // Text that is no number gives 0 from atof, and the negated test also refuses NaN.
    if (!(seconds > 0))
        return fail("SECONDS must be positive");
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read the WAV file");
    Pcm pcm;
    if (!readWav(in.readAll(), pcm))
        return fail("not a 16-bit PCM WAV file");

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, 0.3f) != 0)
        return fail("the encoder refuses the format");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "plenora preview-encode");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The number identifies the logical stream within an Ogg file. Being seeded from the clock, it
    // makes the output bytes differ between runs on the same input.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ogg_stream_init(&stream, std::rand());

    QByteArray out;
    ogg_page page;
    // The page points into memory of the stream that later calls reuse, so its bytes are copied at
    // once.
    auto writePage = [&out, &page] {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        // Flushing closes the header pages even if they are not full, because Vorbis audio must
        // begin on a fresh page.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage();
    }

    const qsizetype frameBytes = 2 * pcm.channels;
    // Stereo at 44100 Hz for 30 seconds gives at most 1,323,000 frames of 4 bytes; shorter input
    // is taken whole.
    const qsizetype frames = std::min<qsizetype>(pcm.samples.size() / frameBytes,
                                                 static_cast<qsizetype>(seconds * pcm.rate));
    constexpr int Block = 4096;
    qsizetype done = 0;
    bool end = false;
    // 10,000 frames go in as 4096, 4096, 1808 and then 0.
    while (!end) {
        const int count = static_cast<int>(std::min<qsizetype>(Block, frames - done));
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            const char* source = pcm.samples.constData() + done * frameBytes;
            // Splits interleaved samples into one float array per channel: in stereo, frame 3 of
            // channel 1 lies at byte 14. Dividing by 32768 maps -32768 to exactly -1.
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] =
                        qFromLittleEndian<qint16>(source + (i * pcm.channels + c) * 2) / 32768.0f;
            }
            done += count;
        }
        // A count of 0 tells the encoder that the input has ended, so that it drains its last
        // blocks and marks the final packet.
        vorbis_analysis_wrote(&dsp, count);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, since the bitrate manager hands them out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
        if (count == 0)
            end = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // Released in reverse order of setup: the block refers to the analysis state, and that state
    // to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);

    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail("cannot write the Ogg file");
    return 0;
}
