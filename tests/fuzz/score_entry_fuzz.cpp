// Fuzz target for the "/score.kvif" reader alone: the container's checksums keep mutated bytes
// from reaching it through fuzz_score_import.

#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kv::Score score;
    try {
        kv::ScoreSerializer::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                  score);
        (void)kv::ScoreSerializer::write(score);
    } catch (const kv::CoreException&) {
    }
    return 0;
}
