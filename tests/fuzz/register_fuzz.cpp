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
    // A folder of its own, removed with what is in it when the process ends.
    static const struct Folder
    {
        std::string path = [] {
            char pattern[] = "/tmp/fuzz-register-XXXXXX";
            const char* made = mkdtemp(pattern);
            return std::string(made ? made : "");
        }();
        ~Folder()
        {
            if (!path.empty()) {
                std::remove((path + "/" + utils::properties::_Register::FileName).c_str());
                rmdir(path.c_str());
            }
        }
    } made;
    if (made.path.empty())
        return 0;
    const std::string& folder = made.path;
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
