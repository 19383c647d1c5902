/* The library used from C, as a C program would: the public header compiled
 * as C99, and one presence whose texts are 100 emoji each (200 UTF-16 code
 * units, more than the client accepts), handed over before the client has
 * answered, with the fields added later: a Watching activity and links (the
 * small image's an ftp one, which the library leaves out). The program
 * sleeps until the library's event wake-up rouses it, and runs the callbacks
 * only then, so the answer arrives only if the library wakes its caller.
 * Reports on standard output and by its exit status: 0 the client accepted
 * the presence, 1 it refused it, 2 no answer within 20 seconds.
 *
 * Usage: discord_c_caller [application id]   (default 1234567890) */

#ifndef _WIN32
#define _POSIX_C_SOURCE 200112L /* sem_timedwait, clock_gettime */
#endif

#include <errno.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <semaphore.h>
#include <time.h>
#endif

#include "discord_rpc.h"

static int accepted;
static int refused;

static void on_ready(const DiscordUser* user)
{
    printf("ready: %s\n", user->username);
}

static void on_disconnected(int errorCode, const char* message)
{
    /* The library's own codes by name; Discord's are 0 or more. */
    if (errorCode == DISCORD_ERROR_NO_CLIENT)
        printf("disconnected: no client yet\n");
    else
        printf("disconnected: %d %s\n", errorCode, message);
}

static void on_errored(int errorCode, const char* message)
{
    printf("refused: %d %s\n", errorCode, message);
    refused = 1;
}

static void on_accepted(void)
{
    accepted = 1;
}

/* Set by the library's wake-up, taken by the main loop; a wake-up that
 * comes while the callbacks run keeps the next wait short. */
#ifdef _WIN32
typedef HANDLE Wakeup;

static int make_wakeup(Wakeup* wakeup)
{
    *wakeup = CreateEventW(NULL, FALSE, FALSE, NULL);
    return *wakeup != NULL;
}

static void on_wake(void* context)
{
    SetEvent(*(Wakeup*)context);
}

/* 0 when `seconds` passed without a wake-up. */
static int wait_for_wakeup(Wakeup* wakeup, int seconds)
{
    return WaitForSingleObject(*wakeup, (DWORD)seconds * 1000) == WAIT_OBJECT_0;
}
#else
typedef sem_t Wakeup;

static int make_wakeup(Wakeup* wakeup)
{
    return sem_init(wakeup, 0, 0) == 0;
}

static void on_wake(void* context)
{
    sem_post((Wakeup*)context);
}

static int wait_for_wakeup(Wakeup* wakeup, int seconds)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += seconds;
    while (sem_timedwait(wakeup, &until) != 0) {
        if (errno != EINTR)
            return 0;
    }
    return 1;
}
#endif

int main(int argc, char** argv)
{
    static const char emoji[] = "\xF0\x9F\x8E\xAE"; /* U+1F3AE, two UTF-16 units */
    char text[100 * (sizeof emoji - 1) + 1] = "";
    DiscordEventHandlers handlers;
    DiscordRichPresence presence;
    Wakeup wakeup;
    int i;

    if (!make_wakeup(&wakeup)) {
        puts("cannot make the wake-up");
        return 3;
    }
    Discord_SetEventWake(on_wake, &wakeup);

    for (i = 0; i < 100; ++i)
        strcat(text, emoji);

    memset(&handlers, 0, sizeof handlers);
    handlers.ready = on_ready;
    handlers.disconnected = on_disconnected;
    handlers.errored = on_errored;
    handlers.presenceAccepted = on_accepted;
    Discord_Initialize(argc > 1 ? argv[1] : "1234567890", &handlers, 0, NULL);
    Discord_RunCallbacks(); /* delivers nothing: events come from later calls */

    memset(&presence, 0, sizeof presence);
    presence.name = text;
    presence.state = text;
    presence.details = text;
    presence.largeImageText = text;
    presence.largeImageKey = "abcd12345";
    presence.type = DISCORD_ACTIVITY_TYPE_WATCHING;
    presence.detailsUrl = "https://example.org/details";
    presence.stateUrl = "http://example.org/state";
    presence.largeImageUrl = "https://example.org/large";
    presence.smallImageUrl = "ftp://example.org/small";
    Discord_UpdatePresence(&presence);

    /* Each wait is for the whole 20 seconds: only a wake-up ends it. */
    for (;;) {
        Discord_RunCallbacks();
        fflush(stdout);
        if (accepted || refused || !wait_for_wakeup(&wakeup, 20))
            break;
    }
    Discord_Shutdown();
    Discord_SetEventWake(NULL, NULL);
    puts(accepted ? "accepted" : refused ? "refused" : "no answer");
    return accepted ? 0 : refused ? 1 : 2;
}
