/* orvantel-test-tun NAME tun|tap: makes the tun or tap link NAME in the
 * current network namespace, prints "ready", then one line "packet" for
 * every packet routed into it, until killed. For the test network
 * (test_network.h), which counts what reaches such a link. */
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: orvantel-test-tun NAME tun|tap\n", stderr);
        return 2;
    }
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        perror("orvantel-test-tun: /dev/net/tun");
        return 1;
    }
    struct ifreq request;
    memset(&request, 0, sizeof request);
    request.ifr_flags = (strcmp(argv[2], "tap") == 0 ? IFF_TAP : IFF_TUN) | IFF_NO_PI;
    strncpy(request.ifr_name, argv[1], IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &request) != 0) {
        perror("orvantel-test-tun: TUNSETIFF");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    char packet[65536];
    while (read(fd, packet, sizeof packet) > 0) {
        printf("packet\n");
        fflush(stdout);
    }
    return 0;
}
