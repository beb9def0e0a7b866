// A TCP relay on 127.0.0.1 that holds every chunk of bytes a fixed time in each direction,
// in order: the latency of an office network for the benchmark, on a kernel without netem.
// Linux only (ppoll, clock_nanosleep), like the rest of bench/.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class DelayProxy {
public:
    // `delay` is held in each direction; connections go on to 127.0.0.1:`targetPort`.
    DelayProxy(std::chrono::nanoseconds delay, int targetPort);

    // Binds 127.0.0.1:`port` (0: a free port chosen by the kernel). Returns the port bound,
    // or -1 with error() set.
    int listen(int port);
    // Accepts and relays, each connection on its own two threads, until `stopFd` becomes
    // readable (a signalfd or a pipe). The relaying threads are left running.
    bool serve(int stopFd);

    // How late chunks were sent against their due time, and how much went through.
    std::string statsText() const;
    std::string error() const { return m_error; }

private:
    struct Connection;
    void pump(int from, int to, Connection* connection);
    void record(std::chrono::nanoseconds late, std::size_t bytes);

    std::chrono::nanoseconds m_delay;
    int m_targetPort;
    int m_listenFd = -1;
    std::string m_error;

    // Lateness histogram: < 10, 20, 50, 100, 200, 500, 1000 µs, and beyond.
    static constexpr std::array<std::int64_t, 7> kLateBoundsUs{10, 20, 50, 100, 200, 500, 1000};
    std::array<std::atomic<std::int64_t>, kLateBoundsUs.size() + 1> m_lateHistogram{};
    std::atomic<std::int64_t> m_connections{0};
    std::atomic<std::int64_t> m_chunks{0};
    std::atomic<std::int64_t> m_bytes{0};
    std::atomic<std::int64_t> m_lateSumNs{0};
    std::atomic<std::int64_t> m_lateMaxNs{0};
};
