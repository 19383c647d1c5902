/* Preloaded into the program by a test: a name server that never answers.
 * getaddrinfo for the name "slow.invalid" blocks for an hour; each such call
 * appends a line to the file named by $SLOW_RESOLVER_LOG. Every other name
 * goes to the real resolver, unless $SLOW_RESOLVER_REFUSE_OTHERS is set: then
 * it fails at once, so a test that expects no lookup at all cannot reach a
 * name server when the program does look one up. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*getaddrinfo_fn)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    if (node && strcmp(node, "slow.invalid") == 0) {
        const char* log = getenv("SLOW_RESOLVER_LOG");
        if (log) {
            int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
            if (fd >= 0) {
                ssize_t written = write(fd, "lookup\n", 7);
                (void)written;
                close(fd);
            }
        }
        sleep(3600);
        return EAI_AGAIN;
    }
    if (getenv("SLOW_RESOLVER_REFUSE_OTHERS"))
        return EAI_NONAME;
    getaddrinfo_fn real;
    /* POSIX guarantees that dlsym's object pointer converts to a function pointer. */
    void* symbol = dlsym(RTLD_NEXT, "getaddrinfo");
    memcpy(&real, &symbol, sizeof real);
    return real ? real(node, service, hints, res) : EAI_FAIL;
}
