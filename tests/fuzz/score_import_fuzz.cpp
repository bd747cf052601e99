// Fuzz target: feeds arbitrary bytes to the score importers (native container, MusicXML,
// compressed MusicXML). Anything but a CoreException escaping, a crash or a sanitizer report is
// a finding. In a libFuzzer build run as
//   fuzz_score_import -max_len=65536 corpus-dir/

#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (kv::registerScoreImporters(), true);
    (void)registered;
    filesystem::MemoryStream stream(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), false);
    kv::Score score;
    try {
        score.load(stream);
        (void)kv::dumpScore(score);
        filesystem::MemoryStream out;
        score.save(out);
    } catch (const kv::CoreException&) {
    }
    return 0;
}
