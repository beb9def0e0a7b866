// The delay relay: one thread per direction of each connection, reading whatever arrives,
// stamping it due `delay` later and writing it at that instant, in order; frozen, each
// thread waits before it reads or writes again.
#include "devsupport/DelayProxy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points convert to timespecs for
// ppoll and clock_nanosleep, which keep nanoseconds where Qt's timers keep milliseconds.
timespec toTimespec(std::chrono::nanoseconds ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    t.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    return t;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void prepare(int fd) {
    // Each chunk leaves as soon as it is due; Nagle's wait would add up to a round trip.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The kernel's time of arrival comes with each read, so that the delay counts from the
    // moment the bytes arrived rather than from when this thread woke up to read them.
    const int stamping = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping);
}

// Reads what is there into `buffer`; `arrived` is the kernel's time of arrival of the
// bytes on the steady clock, or now when the kernel gave none.
ssize_t receive(int fd, std::vector<char>& buffer, Clock::time_point& arrived) {
    iovec data{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(scm_timestamping))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, 0);
    arrived = Clock::now();
    if (n <= 0)
        return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPING)
            continue;
        scm_timestamping stamps;
        std::memcpy(&stamps, CMSG_DATA(c), sizeof stamps);
        if (stamps.ts[0].tv_sec == 0 && stamps.ts[0].tv_nsec == 0)
            break;
        // The stamp is on the real-time clock: its age now, taken off the steady clock.
        timespec real{};
        ::clock_gettime(CLOCK_REALTIME, &real);
        const std::chrono::nanoseconds age((real.tv_sec - stamps.ts[0].tv_sec) * 1000000000LL +
                                           (real.tv_nsec - stamps.ts[0].tv_nsec));
        if (age > std::chrono::nanoseconds(0) && age < std::chrono::milliseconds(100))
            arrived -= age;
        break;
    }
    return n;
}

int connectTarget(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    prepare(fd);
    return fd;
}

} // namespace

// Both sockets of one relayed connection; the second pump to finish closes them.
struct DelayProxy::Connection {
    int client;
    int server;
    std::atomic<int> pumpsLeft{2};
};

DelayProxy::DelayProxy(std::chrono::nanoseconds delay, int targetPort) : m_delay(delay), m_targetPort(targetPort) {}

DelayProxy::~DelayProxy() {
    stop();
    thaw();
    std::unique_lock lock(m_liveMutex);
    // The pumps end once their sockets are shut: each sees the end of its input.
    for (Connection* connection : m_live) {
        ::shutdown(connection->client, SHUT_RDWR);
        ::shutdown(connection->server, SHUT_RDWR);
    }
    m_allClosed.wait(lock, [this] { return m_live.empty(); });
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

int DelayProxy::startInBackground() {
    const int port = listen(0);
    if (port < 0)
        return -1;
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    m_background = std::thread([this] { serve(m_stopPipe[0]); });
    return port;
}

void DelayProxy::stop() {
    if (!m_background.joinable())
        return;
    const char byte = 0;
    while (::write(m_stopPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    m_background.join();
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    m_stopPipe[0] = m_stopPipe[1] = -1;
}

void DelayProxy::freeze() {
    m_frozen = true;
}

void DelayProxy::thaw() {
    {
        std::lock_guard lock(m_freezeMutex);
        m_frozen = false;
    }
    m_thawed.notify_all();
}

void DelayProxy::waitWhileFrozen() {
    std::unique_lock lock(m_freezeMutex);
    m_thawed.wait(lock, [this] { return !m_frozen.load(); });
}

int DelayProxy::listen(int port) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 64) != 0) {
        m_error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool DelayProxy::serve(int stopFd) {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            m_error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        if (fds[1].revents != 0)
            return true;
        if (fds[0].revents == 0)
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        prepare(client);
        const int server = connectTarget(m_targetPort);
        if (server < 0) {
            // The client sees its connection refused, as it would without the relay.
            ::close(client);
            continue;
        }
        ++m_connections;
        auto* connection = new Connection{client, server};
        {
            std::lock_guard lock(m_liveMutex);
            m_live.insert(connection);
        }
        std::thread([this, connection] { pump(connection->client, connection->server, connection); }).detach();
        std::thread([this, connection] { pump(connection->server, connection->client, connection); }).detach();
    }
}

struct DelayProxy::Pump {
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    std::deque<Chunk> queue;
    std::vector<char> buffer = std::vector<char>(1 << 16);
    bool ended = false;  // `from` has nothing more to give
    bool broken = false; // `to` refuses bytes: the other end is gone
    // A timed wait ends some tens of µs after its deadline (wake-up of a sleeping thread,
    // more under load): a large part of a 0.25 ms delay. So each wait aims that much before
    // the due time, learnt from the waits so far, and the few µs left when it wakes early
    // are spun through. The spin is bounded by the estimate, itself capped.
    static constexpr std::chrono::nanoseconds maxWakeEarly = std::chrono::microseconds(150);
    std::chrono::nanoseconds wakeEarly = std::chrono::microseconds(20);
};

void DelayProxy::pump(int from, int to, Connection* connection) {
    Pump state;
    while (!state.broken && !(state.ended && state.queue.empty())) {
        // A relaxed look costs nothing beside the delay's timing; the wait itself is rare.
        if (m_frozen.load(std::memory_order_relaxed))
            waitWhileFrozen();
        const Clock::time_point now = Clock::now();
        if (!sendDueChunk(state, to, now))
            receiveOrWait(state, from, now);
    }
    endPump(from, to, connection, state.broken);
}

bool DelayProxy::sendDueChunk(Pump& state, int to, std::chrono::steady_clock::time_point now) {
    if (state.queue.empty() || state.queue.front().due - state.wakeEarly > now)
        return false;
    Pump::Chunk& chunk = state.queue.front();
    while (now < chunk.due)
        now = Clock::now();
    record(std::chrono::duration_cast<std::chrono::nanoseconds>(now - chunk.due), chunk.bytes.size());
    state.broken = !writeAll(to, chunk.bytes.data(), chunk.bytes.size());
    state.queue.pop_front();
    return true;
}

void DelayProxy::receiveOrWait(Pump& state, int from, std::chrono::steady_clock::time_point now) {
    // Wait for bytes, or until the oldest held chunk is (nearly) due, whichever comes first.
    const bool timed = !state.queue.empty();
    const Clock::time_point target = timed ? state.queue.front().due - state.wakeEarly : now;
    int ready = 0;
    pollfd fd{from, POLLIN, 0};
    if (state.ended) {
        const timespec until = toTimespec(target.time_since_epoch());
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    } else {
        timespec timeout = toTimespec(target - now);
        ready = ::ppoll(&fd, 1, timed ? &timeout : nullptr, nullptr);
    }
    if (timed && ready == 0) {
        const auto overslept = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - target);
        state.wakeEarly +=
            (std::clamp(overslept, std::chrono::nanoseconds(0), Pump::maxWakeEarly) - state.wakeEarly) / 8;
    }
    if (ready < 0 && errno != EINTR) {
        state.ended = true;
    } else if (ready > 0) {
        Clock::time_point arrived;
        const ssize_t n = receive(from, state.buffer, arrived);
        if (n > 0)
            state.queue.push_back({arrived + m_delay, std::vector<char>(state.buffer.data(), state.buffer.data() + n)});
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            state.ended = true;
    }
}

void DelayProxy::endPump(int from, int to, Connection* connection, bool broken) {
    if (broken) {
        // Wake the other direction, whose peer is gone as well.
        ::shutdown(from, SHUT_RDWR);
    } else {
        // Pass the end on, after the last held chunk, as the peer would have seen it.
        ::shutdown(to, SHUT_WR);
    }
    if (--connection->pumpsLeft == 0) {
        ::close(connection->client);
        ::close(connection->server);
        std::lock_guard lock(m_liveMutex);
        m_live.erase(connection);
        delete connection;
        if (m_live.empty())
            m_allClosed.notify_all();
    }
}

void DelayProxy::record(std::chrono::nanoseconds late, std::size_t bytes) {
    const std::int64_t ns = late.count();
    ++m_chunks;
    m_bytes += static_cast<std::int64_t>(bytes);
    m_lateSumNs += ns;
    std::int64_t max = m_lateMaxNs.load();
    while (ns > max && !m_lateMaxNs.compare_exchange_weak(max, ns)) {
    }
    std::size_t bucket = 0;
    while (bucket < kLateBoundsUs.size() && ns >= kLateBoundsUs[bucket] * 1000)
        ++bucket;
    ++m_lateHistogram[bucket];
}

std::string DelayProxy::statsText() const {
    std::ostringstream out;
    const std::int64_t chunks = m_chunks.load();
    out << "delay_ms=" << static_cast<double>(m_delay.count()) / 1e6 << '\n';
    out << "connections=" << m_connections.load() << '\n';
    out << "chunks=" << chunks << '\n';
    out << "bytes=" << m_bytes.load() << '\n';
    out << "late_mean_us=" << (chunks > 0 ? static_cast<double>(m_lateSumNs.load()) / chunks / 1000.0 : 0.0) << '\n';
    out << "late_max_us=" << static_cast<double>(m_lateMaxNs.load()) / 1000.0 << '\n';
    for (std::size_t i = 0; i < m_lateHistogram.size(); ++i) {
        if (i < kLateBoundsUs.size())
            out << "late_under_" << kLateBoundsUs[i] << "us=";
        else
            out << "late_over_" << kLateBoundsUs.back() << "us=";
        out << m_lateHistogram[i].load() << '\n';
    }
    return out.str();
}
