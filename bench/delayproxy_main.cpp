// quarvel_delayproxy: the benchmark's stand-in for an office network between the program
// and the database server (see DelayProxy.h), and a self-test that measures how closely it
// keeps its delay. It ends on SIGTERM, SIGINT or SIGHUP, when its parent dies, and at the
// latest after --lifetime-s, so that a benchmark that is killed leaves nothing behind.
#include "devsupport/DelayProxy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

void usage() {
    std::cerr << "usage: quarvel_delayproxy --target-port PORT --delay-ms MS [--listen-port PORT]\n"
                 "                          [--port-file FILE] [--stats-file FILE] [--lifetime-s S]\n"
                 "                          [--realtime]\n"
                 "       quarvel_delayproxy --self-test --delay-ms MS [--count N] [--realtime]\n"
                 "  Relays 127.0.0.1:LISTEN to 127.0.0.1:TARGET, holding each chunk MS ms (fractional)\n"
                 "  in each direction. --listen-port 0 (default) takes a free port, written to\n"
                 "  --port-file once listening. On SIGTERM/SIGINT/SIGHUP, when its parent dies or after\n"
                 "  --lifetime-s (default 43200) it writes --stats-file (key=value) and ends.\n"
                 "  --self-test: round trips of one byte to an echo server, direct and through the\n"
                 "  relay, and what the relay added against 2 x MS.\n"
                 "  --realtime: relay at the lowest real-time priority (SCHED_FIFO 1), so that\n"
                 "  other work on the machine does not delay it.\n";
}

bool writeFileAtomically(const std::string& path, const std::string& text) {
    // Written whole under another name, then renamed, so a reader never sees half of it.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        if (!(out << text))
            return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

int listenLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Round trips of one byte on `fd`, in microseconds, sorted.
std::vector<double> roundTrips(int fd, int count) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(count));
    char byte = 'x';
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1 || ::recv(fd, &byte, 1, MSG_WAITALL) != 1)
            break;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    return us;
}

double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0.0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

int selfTest(std::chrono::nanoseconds delay, int count) {
    int echoPort = 0;
    const int echoFd = listenLoopback(echoPort);
    if (echoFd < 0) {
        std::cerr << "cannot listen: " << std::strerror(errno) << '\n';
        return 1;
    }
    std::thread([echoFd] {
        for (;;) {
            const int fd = ::accept4(echoFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::thread([fd] {
                char buffer[4096];
                for (;;) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0 || ::send(fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                        break;
                }
                ::close(fd);
            }).detach();
        }
    }).detach();

    DelayProxy proxy(delay, echoPort);
    const int proxyPort = proxy.listen(0);
    int stop[2];
    if (proxyPort < 0 || ::pipe(stop) != 0) {
        std::cerr << proxy.error() << '\n';
        return 1;
    }
    std::thread server([&proxy, &stop] { proxy.serve(stop[0]); });

    const int direct = connectLoopback(echoPort);
    const int relayed = connectLoopback(proxyPort);
    if (direct < 0 || relayed < 0) {
        std::cerr << "cannot connect: " << std::strerror(errno) << '\n';
        return 1;
    }
    roundTrips(direct, count / 10 + 1); // warm both paths up
    roundTrips(relayed, count / 10 + 1);
    const std::vector<double> a = roundTrips(direct, count);
    const std::vector<double> b = roundTrips(relayed, count);
    const double expected = 2.0 * static_cast<double>(delay.count()) / 1000.0;
    std::printf("delay_ms=%.3f\nround_trips=%d\n", static_cast<double>(delay.count()) / 1e6, count);
    std::printf("direct_us_median=%.1f\ndirect_us_p90=%.1f\ndirect_us_p99=%.1f\n", quantile(a, 0.5), quantile(a, 0.9),
                quantile(a, 0.99));
    std::printf("relayed_us_median=%.1f\nrelayed_us_p10=%.1f\nrelayed_us_p90=%.1f\nrelayed_us_p99=%.1f\n",
                quantile(b, 0.5), quantile(b, 0.1), quantile(b, 0.9), quantile(b, 0.99));
    std::printf("expected_added_us=%.1f\nadded_us_median=%.1f\nadded_error_us_median=%.1f\n", expected,
                quantile(b, 0.5) - quantile(a, 0.5), quantile(b, 0.5) - quantile(a, 0.5) - expected);
    std::cout << proxy.statsText();
    std::fflush(stdout);
    ::close(direct);
    ::close(relayed);
    const char byte = 0;
    (void)::write(stop[1], &byte, 1);
    server.join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    double delayMs = -1;
    int targetPort = 0;
    int listenPort = 0;
    int lifetime = 43200;
    int count = 5000;
    bool test = false;
    bool realtime = false;
    std::string portFile;
    std::string statsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (arg == "--delay-ms" && hasValue)
                delayMs = std::stod(argv[++i]);
            else if (arg == "--target-port" && hasValue)
                targetPort = std::stoi(argv[++i]);
            else if (arg == "--listen-port" && hasValue)
                listenPort = std::stoi(argv[++i]);
            else if (arg == "--port-file" && hasValue)
                portFile = argv[++i];
            else if (arg == "--stats-file" && hasValue)
                statsFile = argv[++i];
            else if (arg == "--lifetime-s" && hasValue)
                lifetime = std::stoi(argv[++i]);
            else if (arg == "--count" && hasValue)
                count = std::stoi(argv[++i]);
            else if (arg == "--self-test")
                test = true;
            else if (arg == "--realtime")
                realtime = true;
            else if (arg == "--help" || arg == "-h") {
                usage();
                return 0;
            } else {
                std::cerr << "unknown or incomplete argument: " << arg << '\n';
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "not a number after " << arg << ": " << argv[i] << '\n';
            return 2;
        }
    }
    if (delayMs < 0 || delayMs > 10000 || (!test && (targetPort <= 0 || targetPort > 65535)) || listenPort < 0 ||
        listenPort > 65535 || lifetime <= 0 || count <= 0) {
        std::cerr << "need --delay-ms between 0 and 10000, a --target-port, a positive --lifetime-s and --count\n";
        usage();
        return 2;
    }
    const auto delay = std::chrono::nanoseconds(static_cast<std::int64_t>(delayMs * 1e6 + 0.5));

    // The kernel lets a sleep overrun by the thread's timer slack, 50 µs by default: a fifth
    // of a 0.25 ms delay. Threads inherit it, so set it before any is started.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    if (realtime) {
        // A woken relay thread otherwise queues behind whatever else runs on the machine's
        // two cores: tens of µs per hop under load. Its threads sleep nearly all the time
        // and spin at most 150 µs, so the lowest real-time priority costs others little.
        const sched_param priority{1};
        if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
            std::cerr << "quarvel_delayproxy: no real-time priority (" << std::strerror(errno)
                      << "), relaying at the normal one\n";
    }

    if (test)
        return selfTest(delay, count);

    // The stopping signals are read from a signalfd by the accepting loop; blocked before
    // any thread starts, so that none of them takes one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        sigaddset(&stopSignals, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    if (stopFd < 0 || ::getppid() != parent) // the parent died before the line above
        return 1;
    ::alarm(static_cast<unsigned>(lifetime));

    DelayProxy proxy(delay, targetPort);
    const int port = proxy.listen(listenPort);
    if (port < 0) {
        std::cerr << proxy.error() << '\n';
        return 1;
    }
    if (!portFile.empty() && !writeFileAtomically(portFile, std::to_string(port) + '\n')) {
        std::cerr << "cannot write " << portFile << '\n';
        return 1;
    }
    const bool served = proxy.serve(stopFd);
    if (!served)
        std::cerr << proxy.error() << '\n';
    if (!statsFile.empty())
        writeFileAtomically(statsFile, proxy.statsText());
    // The relaying threads are cut off with the process.
    std::fflush(nullptr);
    std::_Exit(served ? 0 : 1);
}
