// What this machine charges for the two things every pass of the program
// must do, measured bare: one timed wait on a condition variable (each of
// the program's loops pauses once per pass) and one TCP exchange with the
// handheld stand-in (socket, connect, read, close). The benchmark prints
// these beside the program's own figures, so a figure can be read against
// the machine it was taken on.
//
// Usage: orvantel-bench-floor HOST PAUSE_MS COUNT
// Prints two lines: "wait_us N" and "exchange_us N", CPU microseconds each.
//
// Usage: orvantel-bench-floor --passes HOST PAUSE_MS
// Runs the least a pass of the program can be, until it is killed: three
// threads that each pause PAUSE_MS per pass on one condition variable, as
// the program's three loops do, one of them making one TCP exchange first.
// The benchmark reads its CPU time beside the program's, in the same
// windows, so the ratio of the two is the program's overhead on this
// machine at that moment.

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

double cpu_us()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

void timed_wait(long pauseMs)
{
    static std::mutex mutex;
    static std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait_for(lock, std::chrono::milliseconds(pauseMs));
}

bool exchange(const sockaddr_in& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    char record[600];
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && read(fd, record, sizeof record) > 0;
    close(fd);
    return ok;
}

bool parse_address(const char* host, sockaddr_in& address)
{
    address.sin_family = AF_INET;
    address.sin_port = htons(51966);
    return inet_pton(AF_INET, host, &address.sin_addr) == 1;
}

[[noreturn]] void run_passes(const sockaddr_in& address, long pauseMs)
{
    std::thread pausers[] = {
        std::thread([pauseMs] {
            for (;;)
                timed_wait(pauseMs);
        }),
        std::thread([pauseMs] {
            for (;;)
                timed_wait(pauseMs);
        }),
    };
    for (;;) {
        if (!exchange(address)) {
            std::fputs("orvantel-bench-floor: no record from the stand-in\n", stderr);
            std::exit(1);
        }
        timed_wait(pauseMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--passes") == 0) {
        sockaddr_in address{};
        if (!parse_address(argv[2], address) || std::atol(argv[3]) <= 0) {
            std::fputs("usage: orvantel-bench-floor --passes HOST PAUSE_MS\n", stderr);
            return 2;
        }
        std::puts("running");
        std::fflush(stdout);
        run_passes(address, std::atol(argv[3]));
    }

    sockaddr_in address{};
    if (argc != 4 || !parse_address(argv[1], address)) {
        std::fputs("usage: orvantel-bench-floor HOST PAUSE_MS COUNT\n", stderr);
        return 2;
    }
    const long pauseMs = std::atol(argv[2]);
    const int count = std::atoi(argv[3]);
    if (pauseMs < 0 || count <= 0) {
        std::fputs("orvantel-bench-floor: PAUSE_MS must be 0 or more and COUNT above 0\n", stderr);
        return 2;
    }

    double start = cpu_us();
    for (int i = 0; i < count; ++i)
        timed_wait(pauseMs);
    std::printf("wait_us %.1f\n", (cpu_us() - start) / count);

    // Paced like the program, so caches are as cold as between its passes;
    // the pause's own cost, just measured, is taken off.
    double paused = 0;
    start = cpu_us();
    for (int i = 0; i < count; ++i) {
        if (!exchange(address)) {
            std::fprintf(stderr, "orvantel-bench-floor: no record from %s:51966\n", argv[1]);
            return 1;
        }
        const double before = cpu_us();
        timed_wait(pauseMs);
        paused += cpu_us() - before;
    }
    std::printf("exchange_us %.1f\n", (cpu_us() - start - paused) / count);
    return 0;
}
