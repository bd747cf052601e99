// Renders a score offline to a 16-bit stereo WAV file with the sound engine alone (no sound card):
// a score file in any format the importers read, or the built-in demo piece without one.
//
//   renderwav [options] [SCORE] OUTPUT.wav     (see --help for the playing options)

#include "demoscore.h"
#include "scorefile.h"

#include "kv/score.h"
#include "wyn/audioringbuffer.h"
#include "wyn/conductor.h"
#include "wyn/instrument.h"
#include "wyn/musician.h"
#include "wyn/soundengine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Appends the value low byte first whatever the host's byte order, as RIFF fields are stored:
// 44100 becomes the bytes 44 AC 00 00 in hexadecimal.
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

// Builds the 44 bytes that precede the samples. A frame is two channels of two bytes, so 44100
// frames give 176400 data bytes and a RIFF size of 176436. The size limit in main()'s render loop
// keeps these 32-bit sums from wrapping.
QByteArray wavHeader(quint32 frames)
{
    const quint32 dataBytes = frames * 4;
    QByteArray h;
    h.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data chunk's head, then the samples.
    putU32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    // The format chunk's body is the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    putU32(h, 16);
    putU16(h, 1); // PCM
    putU16(h, 2);
    putU32(h, 44100);
    // Bytes per second, which must agree with the rate above and the 4 bytes per frame below.
    putU32(h, 44100 * 4);
    putU16(h, 4);
    putU16(h, 16);
    h.append("data");
    putU32(h, dataBytes);
    return h;
}

// Returns the exit code, so that main() can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "renderwav: %s\n", qPrintable(message));
    return 1;
}

// "a-b" with 1-based bars (or "a" alone) into 0-based first and last.
bool parseBars(const QString& text, int& first, int& last)
{
    // "3-4" gives 2 and 3, and "5" gives 4 for both. "0", "4-3" and "-3" (an empty first part) are
    // refused. The outputs are written even then, so they count only when the result is true.
    // Whether the score has such bars is left to setBarRange().
    const QStringList parts = text.split('-');
    bool ok1 = false, ok2 = true;
    first = parts.value(0).toInt(&ok1) - 1;
    last = parts.size() > 1 ? parts.value(1).toInt(&ok2) - 1 : first;
    return ok1 && ok2 && parts.size() <= 2 && first >= 0 && last >= first;
}

// "from,to,step,laps".
bool parseTrainer(const QString& text, float values[3], unsigned& laps)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return false;
    // The first number that does not parse ends the reading and leaves the later values untouched,
    // so the caller must not use them after false. The ranges of the three factors are not checked
    // here, only that there is at least one lap.
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i)
        values[i] = parts[i].toFloat(&ok);
    if (ok)
        laps = parts[3].toUInt(&ok);
    return ok && laps > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders a score file (or the demo piece) to a WAV file with the sound engine.");
    parser.addHelpOption();
    parser.addOption({"soundfont", "General MIDI SoundFont to use.", "file"});
    parser.addOption({"block", "Frames pulled per block (default 1024).", "frames", "1024"});
    parser.addOption({"mute", "Mute a track (1-based); may be repeated.", "track"});
    parser.addOption({"tempo", "Relative tempo coefficient (0.1 to 4).", "factor"});
    parser.addOption({"transpose", "Transpose pitched tracks by semitones (-12 to 12).", "n"});
    parser.addOption({"metronome", "Click on every beat."});
    parser.addOption({"metronome-volume", "Volume of the clicks, 0 to 1 (default 0.5).", "v"});
    parser.addOption({"count-in", "One bar of clicks before the music."});
    parser.addOption({"bars", "Play only bars A to B (1-based), e.g. 3-4.", "A-B"});
    parser.addOption({"loop", "Play the bars given with --bars this many times.", "laps"});
    parser.addOption({"repeat-count-in", "With --loop: the count-in again before every lap."});
    parser.addOption(
        {"trainer", "With --loop: speed trainer from,to,step,laps (e.g. 0.5,1,0.25,1).", "values"});
    parser.addPositionalArgument("score", "The score file to play (optional).", "[score]");
    parser.addPositionalArgument("output", "The WAV file to write.");
    // process() itself ends the program for --help and for an unknown option, so the code below
    // sees only options that were declared.
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 1 || positional.size() > 2)
        return fail("give an optional score file and one output file (see --help)");

    bool ok = false;
    // The declared default makes this parse even when the option is absent. The block sizes every
    // buffer of the render loop, hence the firm bounds.
    const int block = parser.value("block").toInt(&ok);
    if (!ok || block < 1 || block > 16384)
        return fail("--block wants a frame count from 1 to 16384");
    // The engine is one shared instance; its SoundFont path is set before the conductor is created
    // and built.
    if (parser.isSet("soundfont")) {
        QString error;
        if (!wyn::SoundEngine::getInstance().setSoundFontPath(parser.value("soundfont"), &error))
            return fail(error);
    }

    // The conductor listens to the score's events and leaves them when it is destroyed: the
    // score must outlive it, so it is declared first.
    std::unique_ptr<kv::Score> score;
    wyn::Conductor conductor("Document");
    QString error;
    // With two arguments the first is the score and the last the output; with one, the demo piece
    // is played and score stays null.
    if (positional.size() == 2) {
        score = readScoreFile(positional.first(), &error);
        if (!score)
            return fail(QString("cannot read %1: %2").arg(positional.first(), error));
        conductor.connectToScore(score.get());
    } else if (!conductor.setTimeline(demoScore(), &error)) {
        return fail(error);
    }
    conductor.build();
    conductor.flushSample();
    // Track 1 asks for musician 0. A track that does not exist ends the run instead of being
    // passed over, so a mistyped number is noticed.
    for (const QString& value : parser.values("mute")) {
        wyn::Musician* m = conductor.getMusician(value.toInt() - 1);
        if (!m)
            return fail(QString("there is no track %1").arg(value));
        m->setPlaybackState(wyn::PlaybackState::Mute);
    }
    if (parser.isSet("tempo")) {
        const float coefficient = parser.value("tempo").toFloat(&ok);
        if (!ok || coefficient < 0.1f || coefficient > 4.0f)
            return fail("--tempo wants a factor from 0.1 to 4");
        conductor.enableRelativeTempo(true);
        conductor.setTempoCoeff(coefficient);
    }
    if (parser.isSet("transpose")) {
        const int semitones = parser.value("transpose").toInt(&ok);
        if (!ok || semitones < -12 || semitones > 12)
            return fail("--transpose wants semitones from -12 to 12");
        conductor.setPitchTransposition(static_cast<float>(semitones));
    }
    if (parser.isSet("metronome-volume")) {
        const float volume = parser.value("metronome-volume").toFloat(&ok);
        if (!ok || volume < 0.0f || volume > 1.0f)
            return fail("--metronome-volume wants a value from 0 to 1");
        conductor.metronome()->setVolume(volume);
    }
    conductor.enableMetronome(parser.isSet("metronome"));
    conductor.setCountDownEnabled(parser.isSet("count-in"));
    conductor.setRepeatedCountDownEnabled(parser.isSet("repeat-count-in"));
    int laps = 1;
    if (parser.isSet("bars")) {
        // parseBars() runs first, so setBarRange() is asked only about a well-formed range; a
        // refusal by either gives the same message.
        int first = 0, last = 0;
        if (!parseBars(parser.value("bars"), first, last) ||
            !conductor.setBarRange(first, last, 0, 0))
            return fail(
                QString("--bars %1 does not name bars of the score").arg(parser.value("bars")));
    }
    if (parser.isSet("loop")) {
        // The conductor is only told to loop; the number of laps is kept and counted by the render
        // loop below.
        laps = parser.value("loop").toInt(&ok);
        if (!ok || laps < 1 || laps > 1000 || !parser.isSet("bars"))
            return fail("--loop wants --bars and a lap count from 1 to 1000");
        conductor.enableLoop(true);
    }
    if (parser.isSet("trainer")) {
        float values[3] = {};
        unsigned trainerLaps = 0;
        if (!parseTrainer(parser.value("trainer"), values, trainerLaps) || !parser.isSet("loop"))
            return fail("--trainer wants --loop and from,to,step,laps");
        conductor.enableSpeedTrainer(true);
        conductor.setSpeedTrainer(values[0], values[1], values[2], trainerLaps);
    }
    conductor.play();

    // The whole render is gathered in memory, because the header comes first in the file and needs
    // the final frame count.
    QByteArray pcm;
    // Turns the two float channels into interleaved 16-bit samples. Each store is followed at once
    // by a fetch of the same number of frames, so the ring need not hold more than one block.
    AudioRingBuffer ring(2, 2, block, true);
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    std::vector<std::int16_t> interleaved(2 * static_cast<std::size_t>(block));
    quint32 frames = 0;
    int n = 0;
    int lapsDone = 0;
    // Taken after play(), as the starting point against which the first jump back is judged.
    std::int64_t lastPosition = conductor.currentPosInSample();
    // A loop never ends by itself: its last lap is played without it, so that it ends as a play
    // does, with the release of what still sounds (the position jumps back at the end of each
    // lap before).
    while (lapsDone < laps) {
        // With the default single lap this holds before the first block, so a plain render never
        // loops. With three laps the loop goes off once two jumps have been counted.
        if (lapsDone == laps - 1)
            conductor.enableLoop(false);
        // The usual way out: with the loop off, the conductor plays to its end and then gives no
        // more frames.
        if ((n = conductor(channels, 2, block)) <= 0)
            break;
        ring.store(channels, n);
        const int got = ring.fetch(interleaved.data(), n, 2);
        pcm.append(reinterpret_cast<const char*>(interleaved.data()), got * 4);
        // Counts what the ring gave back, not what was asked of it, so that the header agrees with
        // the bytes appended.
        frames += static_cast<quint32>(got);
        const std::int64_t position = conductor.currentPosInSample();
        // Within a lap the position does not fall, so a smaller one means that the play jumped
        // back to the first bar of the range: 88000 followed by 1200 counts as one lap.
        if (position < lastPosition)
            ++lapsDone;
        lastPosition = position;
        // Keeps the samples and the 44-byte header together under 2 GiB, which is about 3 hours 22
        // minutes of sound.
        if (pcm.size() > (1ll << 31) - 64)
            return fail("the render would not fit into a WAV file");
    }

    QSaveFile out(positional.last());
    if (!out.open(QIODevice::WriteOnly))
        return fail(QString("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    // The writes need no check of their own: QSaveFile remembers a failed one, and commit() then
    // returns false and leaves an older file of that name as it was.
    out.write(wavHeader(frames));
    out.write(pcm);
    if (!out.commit())
        return fail(QString("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    // Frames over the sample rate give seconds: 66150 frames print as 1.50 s.
    std::printf("%u frames (%.2f s) written to %s\n", frames, frames / 44100.0,
                qPrintable(out.fileName()));
    return 0;
}
