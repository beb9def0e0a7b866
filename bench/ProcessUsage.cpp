// CPU time and resident memory from the operating system.
#include "ProcessUsage.h"

#if defined(__unix__) || defined(__APPLE__)
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#endif

// Takes CPU times and peak memory from getrusage and, on Linux, the current memory from /proc; a
// source that fails or is not there on the platform leaves its fields untouched.
ProcessUsage processUsage() {
    ProcessUsage usage;
#if defined(__unix__) || defined(__APPLE__)
    rusage self{};
    if (getrusage(RUSAGE_SELF, &self) == 0) {
        usage.userSeconds =
            static_cast<double>(self.ru_utime.tv_sec) + static_cast<double>(self.ru_utime.tv_usec) / 1e6;
        usage.systemSeconds =
            static_cast<double>(self.ru_stime.tv_sec) + static_cast<double>(self.ru_stime.tv_usec) / 1e6;
        usage.cpuSeconds = usage.userSeconds + usage.systemSeconds;
#if defined(__APPLE__)
        usage.peakResidentKiB = self.ru_maxrss / 1024; // bytes there
#else
        usage.peakResidentKiB = self.ru_maxrss;
#endif
    }
#if defined(__linux__)
    // Second field of statm: resident pages.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        long resident = 0;
        // Both numbers must parse before resident is used. The page size is turned into KiB first:
        // with 4096-byte pages, 300 resident pages give 300 * 4 = 1200 KiB.
        if (std::fscanf(statm, "%ld %ld", &size, &resident) == 2)
            usage.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(statm);
    }
#endif
#endif
    return usage;
}
