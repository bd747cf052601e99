// The main of a fuzz target outside a libFuzzer build: runs the target once on each file named on
// the command line, as libFuzzer does when it is given files.
//   fuzz_<target> FILE...

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        std::printf("Running: %s (%zu bytes)\n", argv[i], bytes.size());
        std::fflush(stdout);
        // Never a null pointer, even for an empty input, as with libFuzzer.
        static const char none = 0;
        LLVMFuzzerTestOneInput(
            reinterpret_cast<const std::uint8_t*>(bytes.empty() ? &none : bytes.data()),
            bytes.size());
    }
    std::printf("Executed %d inputs\n", argc - 1);
    return 0;
}
