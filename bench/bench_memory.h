// Memory figures of the benchmark process, read from the kernel.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace bench_memory {

// A kernel figure of this process from /proc/self/status, in bytes.
inline std::int64_t status_bytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}

// The peak resident size grown by one call of `fn`, in bytes.
template <class Fn>
std::int64_t peak_growth(Fn&& fn) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::int64_t before = status_bytes("VmRSS:");
    fn();
    return status_bytes("VmHWM:") - before;
}

}  // namespace bench_memory
