#pragma once

#include <fstream>
#include <string>

// The process's peak resident memory for benchmarks (Linux: /proc/self/clear_refs and VmHWM):
// reset it before the measured work so that building the input does not count, read it after.
namespace testsupport {

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

} // namespace testsupport
