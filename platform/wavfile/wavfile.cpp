/*
 * Decodes a RIFF WAVE file into interleaved float samples, working from a file handle the class
 * opens itself or is given. decode walks the chunks from the start of the file, lets readFormat
 * check the format chunk, and turns the data chunk into floats with sampleAt. The format has to
 * come first, because the sample size and block size drive the data step. The walk ends at the
 * first data chunk, and malformed input leaves through reject as a WavFileException.
 */
#include "utils/wavfile.h"

#include "filesystem/filehandle.h"
#include "filesystem/filesystem.h"

#include <bit>
#include <cstring>

namespace utils {

namespace {

constexpr quint16 FormatPcm = 1;
constexpr quint16 FormatFloat = 3;
constexpr quint16 FormatExtensible = 0xFFFE;

// Code after a call relies on this not returning: it takes the tested condition as settled.
[[noreturn]] void reject(const std::string& reason)
{
    throw WavFileException("Invalid WAV file: " + reason);
}

// blockAlign is 0 until readFormat has filled it in, so decode must not divide by it before
// haveFormat is set.
struct Format
{
    quint16 tag = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

Format readFormat(filesystem::FileHandle& h, quint32 chunkSize)
{
    if (chunkSize < 16)
        reject("the format chunk is too short");
    Format f;
    f.tag = h.readUShort();
    f.channels = h.readUShort();
    // Capped before the cast: a stored 0xFFFFFFFF becomes 2147483647 instead of a negative rate.
    f.sampleRate = int(qMin<quint32>(h.readUInt(), 0x7fffffff));
    h.readUInt(); // bytes per second, derived from the rest
    f.blockAlign = h.readUShort();
    f.bits = h.readUShort();
    if (f.tag == FormatExtensible) {
        // The longer layout is 16 basic bytes, 2 + 2 + 4 bytes of extension fields and a 16-byte
        // GUID, 40 in all. Only the GUID's first two bytes are read; decode seeks past the rest.
        if (chunkSize < 40)
            reject("the extensible format chunk is too short");
        h.readUShort();         // extension size
        h.readUShort();         // valid bits
        h.readUInt();           // channel mask
        f.tag = h.readUShort(); // the sub-format GUID begins with the format tag
    }
    // One test covers the reads above, so it has to come before the fields are judged.
    if (h.isEndOfData())
        reject("the format chunk runs past the end of the file");
    if (f.tag != FormatPcm && f.tag != FormatFloat)
        reject("sample format " + std::to_string(f.tag) + " is not supported");
    if (f.channels < 1 || f.channels > WavFile::MaxChannels)
        reject(std::to_string(f.channels) + " channels are not supported");
    if (f.sampleRate <= 0)
        reject("the sample rate is 0");
    const bool pcmBits = f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
    const bool floatBits = f.bits == 32 || f.bits == 64;
    if ((f.tag == FormatPcm && !pcmBits) || (f.tag == FormatFloat && !floatBits))
        reject(std::to_string(f.bits) + " bits per sample are not supported");
    // Stereo at 24 bits must give 2 * 24 / 8 = 6. With the checks above this also means blockAlign
    // is at least 1, which decode needs for its division.
    if (f.blockAlign != f.channels * f.bits / 8)
        reject("the block size does not match the channels and sample size");
    return f;
}

// Reads one little-endian sample. Integer formats are scaled by their negative full scale, so the
// lowest value gives exactly -1; float samples keep their stored value, even beyond that range.
float sampleAt(const unsigned char* p, const Format& f)
{
    if (f.tag == FormatFloat) {
        if (f.bits == 32) {
            const quint32 bits =
                quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
            return std::bit_cast<float>(bits);
        }
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= quint64(p[i]) << (8 * i);
        return float(std::bit_cast<double>(bits));
    }
    switch (f.bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
        // about 0.992.
        return (int(p[0]) - 128) / 128.0f;
    case 16:
        // The cast to qint16 restores the sign: bytes 00 80 make 0x8000, which is -32768 and gives
        // -1.
        return qint16(quint16(p[0] | p[1] << 8)) / 32768.0f;
    case 24: {
        // The three bytes go into the top of the word so that the shift back extends the sign: FF
        // FF FF becomes 0xFFFFFF00, then -1.
        const qint32 v =
            qint32(quint32(p[0]) << 8 | quint32(p[1]) << 16 | quint32(p[2]) << 24) >> 8;
        return v / 8388608.0f;
    }
    // Only 32 bits is left here, since readFormat refuses other PCM sizes. The division is done in
    // double, so rounding to float happens once.
    default: {
        const qint32 v =
            qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        return float(v / 2147483648.0);
    }
    }
}

} // namespace

WavFile::WavFile(filesystem::FileSystem* fileSystem, const QString& name)
{
    filesystem::FileHandle* handle = nullptr;
    if (!fileSystem || !fileSystem->open(name, &handle, filesystem::FileSystem::Read))
        throw WavFileException("Cannot open the WAV file \"" + name.toStdString() + "\"");
    // This constructor opened the handle, so it closes it on both paths; decode reports bad files
    // by throwing.
    try {
        decode(*handle);
    } catch (...) {
        fileSystem->close(handle);
        throw;
    }
    fileSystem->close(handle);
}

// The handle stays the caller's: it is not closed, and decode leaves it little-endian and at a
// changed position.
WavFile::WavFile(filesystem::FileHandle& handle)
{
    decode(handle);
}

void WavFile::decode(filesystem::FileHandle& h)
{
    h.setBigEndian(false);
    if (!h.seek(0))
        reject("the file cannot be read from its start");
    const QByteArray riff = h.readBytes(4);
    h.readUInt(); // RIFF size: often wrong in the wild, the file's real size bounds the chunks
    const QByteArray wave = h.readBytes(4);
    if (h.isEndOfData() || riff != "RIFF" || wave != "WAVE")
        reject("not a RIFF WAVE file");

    Format format;
    bool haveFormat = false;
    for (;;) {
        // A chunk header takes 8 bytes, an id and a size. Fewer left means that the walk is over
        // without sample data.
        if (h.size() - h.pos() < 8)
            reject("no data chunk");
        const QByteArray id = h.readBytes(4);
        const quint32 chunkSize = h.readUInt();
        const qint64 chunkStart = h.pos();
        const qint64 remaining = h.size() - chunkStart;
        if (id == "data") {
            if (!haveFormat)
                reject("the data chunk comes before the format chunk");
            if (qint64(chunkSize) > remaining)
                reject("the data chunk runs past the end of the file");
            // Checked before the read, so the limit also bounds the memory taken for the bytes and
            // the samples.
            if (qint64(chunkSize) > MaxDataSize)
                reject("the data chunk is larger than " + std::to_string(MaxDataSize) + " bytes");
            // Rounds down to whole frames: 10 bytes with a block size of 4 give 2 frames, and the
            // last 2 bytes are ignored. An empty chunk gives 0 frames and is accepted.
            const qint64 frames = qint64(chunkSize) / format.blockAlign;
            const QByteArray data = h.readBytes(frames * format.blockAlign);
            if (h.isEndOfData())
                reject("the data chunk cannot be read");
            m_samples.resize(size_t(frames) * size_t(format.channels));
            const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
            const int step = format.bits / 8;
            for (float& sample : m_samples) {
                sample = sampleAt(p, format);
                p += step;
            }
            m_frames = frames;
            m_channels = format.channels;
            m_sampleRate = format.sampleRate;
            m_bits = format.bits;
            return;
        }
        if (qint64(chunkSize) > remaining)
            reject("chunk \"" + id.toStdString() + "\" runs past the end of the file");
        if (id == "fmt ") {
            if (haveFormat)
                reject("two format chunks");
            format = readFormat(h, chunkSize);
            haveFormat = true;
        }
        // Chunks are padded to an even size; the pad byte may be missing at the very end.
        const qint64 next = qMin(chunkStart + qint64(chunkSize) + (chunkSize & 1), h.size());
        if (!h.seek(next))
            reject("the chunks cannot be followed");
    }
}

} // namespace utils
