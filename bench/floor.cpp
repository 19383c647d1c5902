// The least any program that polls the handheld must do, measured bare on
// this machine: one thread that makes one TCP exchange with the handheld
// stand-in (socket, connect, read, close) and then sleeps, pass after pass.
// The benchmark prints its costs beside the program's own figures, so a
// figure can be read against the machine it was taken on.
//
// Usage: orvantel-bench-floor HOST PAUSE_MS COUNT
// Prints two lines: "sleep_us N" and "exchange_us N", CPU microseconds of
// one sleep of PAUSE_MS and of one exchange.
//
// Usage: orvantel-bench-floor --passes HOST PAUSE_MS
// Runs those passes on its one thread until it is killed; it ends with
// status 1 at the first exchange that brings no record. The benchmark reads
// its CPU time beside the program's, in the same windows, so the ratio of
// the two is the program's overhead on this machine at that moment.

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

double cpu_us()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

void sleep_ms(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    for (;;) {
        if (!exchange(address)) {
            std::fputs("orvantel-bench-floor: no record from the stand-in\n", stderr);
            std::exit(1);
        }
        sleep_ms(pauseMs);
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
        sleep_ms(pauseMs);
    std::printf("sleep_us %.1f\n", (cpu_us() - start) / count);

    // Paced like the passes, so caches are as cold as between them; the
    // sleep's own cost, just measured, is taken off.
    double slept = 0;
    start = cpu_us();
    for (int i = 0; i < count; ++i) {
        if (!exchange(address)) {
            std::fprintf(stderr, "orvantel-bench-floor: no record from %s:51966\n", argv[1]);
            return 1;
        }
        const double before = cpu_us();
        sleep_ms(pauseMs);
        slept += cpu_us() - before;
    }
    std::printf("exchange_us %.1f\n", (cpu_us() - start - slept) / count);
    return 0;
}
