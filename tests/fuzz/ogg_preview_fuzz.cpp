// libFuzzer target: arbitrary bytes as a library preview, decoded and played to its end (or a
// minute of frames) as the audio thread pulls it.
//   fuzz_ogg_preview -max_len=65536 corpus-dir/

#include "online/plenoraoggvorbisfeeder.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ogg_preview";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static PlenoraOggVorbisFeeder feeder;
    feeder.startFromBytes(QStringLiteral("f"),
                          QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    feeder.play();
    float left[1000], right[1000];
    float* channels[2] = {left, right};
    for (int block = 0; block < 44100 * 60 / 1000; ++block) {
        const int n = feeder(channels, 2, 1000);
        if (n < 0 || n > 1000)
            __builtin_trap();
        if (n == 0)
            break;
    }
    feeder.stop();
    return 0;
}
