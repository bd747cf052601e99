// Renders a score offline to a 16-bit stereo WAV file with the sound engine alone (no sound card).
// Until score files can be read here, it renders the built-in demo piece.
//
//   renderwav [--soundfont FILE] [--block FRAMES] [--mute TRACK]... OUTPUT.wav

#include "demoscore.h"

#include "wyn/audioringbuffer.h"
#include "wyn/conductor.h"
#include "wyn/musician.h"
#include "wyn/soundengine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

void putU32(QByteArray& b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

void putU16(QByteArray& b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

QByteArray wavHeader(quint32 frames)
{
    const quint32 dataBytes = frames * 4;
    QByteArray h;
    h.append("RIFF");
    putU32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    putU32(h, 16);
    putU16(h, 1); // PCM
    putU16(h, 2);
    putU32(h, 44100);
    putU32(h, 44100 * 4);
    putU16(h, 4);
    putU16(h, 16);
    h.append("data");
    putU32(h, dataBytes);
    return h;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "renderwav: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Renders the demo score to a WAV file with the sound engine.");
    parser.addHelpOption();
    parser.addOption({"soundfont", "General MIDI SoundFont to use.", "file"});
    parser.addOption({"block", "Frames pulled per block (default 1024).", "frames", "1024"});
    parser.addOption({"mute", "Mute a track (1-based); may be repeated.", "track"});
    parser.addPositionalArgument("output", "The WAV file to write.");
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return fail("give exactly one output file (see --help)");

    bool ok = false;
    const int block = parser.value("block").toInt(&ok);
    if (!ok || block < 1 || block > 16384)
        return fail("--block wants a frame count from 1 to 16384");
    if (parser.isSet("soundfont")) {
        QString error;
        if (!wyn::SoundEngine::getInstance().setSoundFontPath(parser.value("soundfont"), &error))
            return fail(error);
    }

    wyn::Conductor conductor("Document");
    QString error;
    if (!conductor.setTimeline(demoScore(), &error))
        return fail(error);
    conductor.build();
    conductor.flushSample();
    for (const QString& value : parser.values("mute")) {
        wyn::Musician* m = conductor.getMusician(value.toInt() - 1);
        if (!m)
            return fail(QString("there is no track %1").arg(value));
        m->setPlaybackState(wyn::PlaybackState::Mute);
    }
    conductor.play();

    QByteArray pcm;
    AudioRingBuffer ring(2, 2, block, true);
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    std::vector<std::int16_t> interleaved(2 * static_cast<std::size_t>(block));
    quint32 frames = 0;
    int n = 0;
    while ((n = conductor(channels, 2, block)) > 0) {
        ring.store(channels, n);
        const int got = ring.fetch(interleaved.data(), n, 2);
        pcm.append(reinterpret_cast<const char*>(interleaved.data()), got * 4);
        frames += static_cast<quint32>(got);
    }

    QSaveFile out(parser.positionalArguments().first());
    if (!out.open(QIODevice::WriteOnly))
        return fail(QString("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    out.write(wavHeader(frames));
    out.write(pcm);
    if (!out.commit())
        return fail(QString("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    std::printf("%u frames (%.2f s) written to %s\n", frames, frames / 44100.0,
                qPrintable(out.fileName()));
    return 0;
}
