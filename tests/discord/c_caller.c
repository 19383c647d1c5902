/* The library used from C, as a C program would: the public header compiled
 * as C99, and one presence whose texts are 100 emoji each (200 UTF-16 code
 * units, more than the client accepts), handed over before the client has
 * answered, with the fields added later: a Watching activity and links (the
 * small image's an ftp one, which the library leaves out). Reports on standard output and by its exit status: 0 the client
 * accepted the presence, 1 it refused it, 2 no answer within 20 seconds.
 *
 * Usage: discord_c_caller [application id]   (default 1234567890) */

#ifndef _WIN32
#define _POSIX_C_SOURCE 199309L /* nanosleep */
#endif

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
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

static void pause_10ms(void)
{
#ifdef _WIN32
    Sleep(10);
#else
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
#endif
}

int main(int argc, char** argv)
{
    static const char emoji[] = "\xF0\x9F\x8E\xAE"; /* U+1F3AE, two UTF-16 units */
    char text[100 * (sizeof emoji - 1) + 1] = "";
    DiscordEventHandlers handlers;
    DiscordRichPresence presence;
    int i;

    for (i = 0; i < 100; ++i)
        strcat(text, emoji);

    memset(&handlers, 0, sizeof handlers);
    handlers.ready = on_ready;
    handlers.disconnected = on_disconnected;
    handlers.errored = on_errored;
    handlers.presenceAccepted = on_accepted;
    Discord_Initialize(argc > 1 ? argv[1] : "1234567890", &handlers, 0, NULL);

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

    for (i = 0; i < 2000 && !accepted && !refused; ++i) {
        Discord_RunCallbacks();
        fflush(stdout);
        pause_10ms();
    }
    Discord_Shutdown();
    puts(accepted ? "accepted" : refused ? "refused" : "no answer");
    return accepted ? 0 : refused ? 1 : 2;
}
