// A TCP relay on 127.0.0.1 that holds every chunk of bytes a fixed time in each direction,
// in order: the latency of an office network for the benchmark, on a kernel without netem;
// and, for the tests, a network that stops answering: frozen, it forwards nothing either way
// but keeps every connection open, as a VPN that drops or a server that hangs does.
// Linux only (ppoll, clock_nanosleep, kernel time stamps): built only there.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class DelayProxy {
public:
    // `delay` is held in each direction; connections go on to 127.0.0.1:`targetPort`.
    DelayProxy(std::chrono::nanoseconds delay, int targetPort);
    // Stops serving, cuts every relayed connection and waits for their threads.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // Binds 127.0.0.1:`port` (0: a free port chosen by the kernel). Returns the port bound,
    // or -1 with error() set.
    int listen(int port);
    // Accepts and relays, each connection on its own two threads, until `stopFd` becomes
    // readable (a signalfd or a pipe). The relaying threads are left running.
    bool serve(int stopFd);
    // listen(0) and serve() on a thread of its own until stop() or the destructor: a relay
    // inside a test. Returns the port, or -1 with error() set.
    int startInBackground();
    void stop();

    // Frozen, nothing more is forwarded in either direction (what was read is held) and the
    // connections stay open; thawed, everything held goes on, in order.
    void freeze();
    void thaw();

    // How late chunks were sent against their due time, and how much went through.
    std::string statsText() const;
    std::string error() const { return m_error; }

private:
    struct Connection;
    // One direction of a connection: the bytes read and held until they are due.
    struct Pump;
    void pump(int from, int to, Connection* connection);
    // Sends the oldest held chunk to `to` when it is (nearly) due at `now`; whether it was.
    bool sendDueChunk(Pump& state, int to, std::chrono::steady_clock::time_point now);
    // Waits for bytes from `from`, or until the oldest held chunk is nearly due, and holds
    // what came.
    void receiveOrWait(Pump& state, int from, std::chrono::steady_clock::time_point now);
    // Passes the end of `from` on to `to` (or, `to` gone, wakes the other direction), and lets
    // the connection go after its last direction.
    void endPump(int from, int to, Connection* connection, bool broken);
    void waitWhileFrozen();
    void record(std::chrono::nanoseconds late, std::size_t bytes);

    std::chrono::nanoseconds m_delay;
    int m_targetPort;
    int m_listenFd = -1;
    std::string m_error;
    std::thread m_background;
    int m_stopPipe[2] = {-1, -1};

    std::atomic<bool> m_frozen{false};
    std::mutex m_freezeMutex;
    std::condition_variable m_thawed;

    std::mutex m_liveMutex;
    std::condition_variable m_allClosed;
    std::set<Connection*> m_live;

    // Lateness histogram: < 10, 20, 50, 100, 200, 500, 1000 µs, and beyond.
    static constexpr std::array<std::int64_t, 7> kLateBoundsUs{10, 20, 50, 100, 200, 500, 1000};
    std::array<std::atomic<std::int64_t>, kLateBoundsUs.size() + 1> m_lateHistogram{};
    std::atomic<std::int64_t> m_connections{0};
    std::atomic<std::int64_t> m_chunks{0};
    std::atomic<std::int64_t> m_bytes{0};
    std::atomic<std::int64_t> m_lateSumNs{0};
    std::atomic<std::int64_t> m_lateMaxNs{0};
};
