// The benchmark process's own use of the machine: CPU time and resident memory.
#pragma once

#include <QtGlobal>

struct ProcessUsage {
    double cpuSeconds = 0; // user + system time of the process so far
    double userSeconds = 0;
    double systemSeconds = 0;   // in the kernel: for a client, mostly its network traffic
    qint64 peakResidentKiB = 0; // highest resident set size so far
    qint64 residentKiB = 0;     // resident set size now
};

// The one platform-dependent function of the benchmarks; zeros where it is not supported.
ProcessUsage processUsage();
