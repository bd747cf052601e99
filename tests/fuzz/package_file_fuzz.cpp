// libFuzzer target: arbitrary bytes as an installed package's ".kvpack" file.
//   fuzz_package_file -max_len=16384 corpus-dir/

#include "online/packageregistry.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto record = PackageRegistry::parsePackage(content, QStringLiteral("fuzz.kvpack"));
    if (record && record->id.isNull())
        __builtin_trap();
    return 0;
}
