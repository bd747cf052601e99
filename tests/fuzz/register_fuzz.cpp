// libFuzzer target: arbitrary bytes as the user's register file, loaded beside an empty common
// one; every value read back must be a value, every bad line a warning.
//   fuzz_register -max_len=65536 corpus-dir/

#include "utils/properties/register.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz-register-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/" + utils::properties::_Register::FileName;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    utils::properties::_Register properties(folder + "/no-common", folder);
    (void)properties.loadWarnings();
    std::string value;
    (void)properties.readString("/user_id", value);
    return 0;
}
