// libFuzzer target: arbitrary bytes as the update service's answer. Anything but a count or -1,
// a crash, a sanitizer report or a stack overflow is a finding.
//   fuzz_update_answer -max_len=65536 corpus-dir/

#include "online/packageregistry.h"
#include "online/updateanswer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const PackageRegistry installed = [] {
        PackageRegistry registry;
        return registry;
    }();
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    const int count = updateanswer::countPackagesToInstall(answer, installed);
    if (count < -1)
        __builtin_trap();
    return 0;
}
