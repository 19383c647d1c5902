#ifndef DISCORD_RPC_H
#define DISCORD_RPC_H

/*
 * Discord Rich Presence through the local Discord desktop client's IPC.
 *
 * The whole public surface of the library. One library thread, started by
 * Discord_Initialize and stopped by Discord_Shutdown, owns the connection:
 * it finds the client's socket, handshakes, keeps the newest presence and
 * sends it whenever it is connected, answers the client and reconnects.
 * While no client is there it connects as soon as one appears: on Linux the
 * folders the sockets are made in are watched (inotify), on Windows a
 * missing pipe is looked for again every second. After a connection that
 * was refused, broke or was lost it waits a growing delay (0.5 s, doubling
 * to 60 s). That delay starts again from its shortest only after a
 * connection has stayed up for a few seconds past the client's READY, so a
 * client that accepts and then fails at once is not retried every half
 * second. The calls below only hand work
 * to that thread and never block on the network.
 *
 * Events reach the caller only through Discord_RunCallbacks, on the thread
 * that calls it. The calls are meant to be made from one thread of the
 * caller's (the one that initialises, runs callbacks and shuts down). A
 * caller that sleeps between passes can have the library wake it when an
 * event waits (Discord_SetEventWake) instead of polling for events.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The user the Discord client reported. The strings belong to the library
 * and are valid only during the ready handler; copy what you keep. */
typedef struct DiscordUser {
    const char* userId;
    const char* username;
    const char* discriminator;
    const char* avatar; /* empty when the user has no avatar */
} DiscordUser;

/* Codes of the library's own, passed to the disconnected and errored
 * handlers in place of a code from Discord (Discord's are 0 or more). The
 * message that comes with each says the same in words. */
#define DISCORD_ERROR_CONNECTION_LOST (-1)  /* the connection broke or would not take a write */
#define DISCORD_ERROR_PROTOCOL (-2)         /* Discord sent something not in the protocol; the message says what */
#define DISCORD_ERROR_NO_READY (-3)         /* no READY came in time after the handshake */
#define DISCORD_ERROR_NO_CLIENT (-4)        /* no Discord endpoint exists, or none accepts */
#define DISCORD_ERROR_NO_WAKE_CHANNEL (-5)  /* the library could not make its wake-up channel */
#define DISCORD_ERROR_NO_DEFAULT_HANDLER (-6) /* the launch handler is not made the default for its URL scheme */

/* Handlers called from Discord_RunCallbacks, on the caller's thread. Any
 * entry may be null. A handler may call every function of this header,
 * Discord_RunCallbacks and Discord_Shutdown included: no lock of the
 * library's is held while it runs. */
typedef struct DiscordEventHandlers {
    /* The client accepted the handshake and reported its user; once per
     * connection. */
    void (*ready)(const DiscordUser* user);
    /* The connection was closed; code and message as the client sent them
     * in its CLOSE frame (a CLOSE without them gives 0 and an empty
     * message), or one of DISCORD_ERROR_CONNECTION_LOST, _PROTOCOL, _NO_READY
     * and _NO_CLIENT. _NO_CLIENT is reported once when an attempt finds no
     * client, not again until a connection has been made in between. The
     * message is valid during the call. */
    void (*disconnected)(int errorCode, const char* message);
    /* The client rejected a request (an ERROR reply) with its code and
     * message. DISCORD_ERROR_NO_WAKE_CHANNEL is a fault of the library's own
     * (out of file descriptors, say): it goes on working, but a hand-over or
     * a shutdown may then take up to 20 ms longer to be seen.
     * DISCORD_ERROR_NO_DEFAULT_HANDLER comes at most once per
     * Discord_Initialize: the launch handler was registered, but the tool
     * that makes it the default handler of its URL scheme could not be run
     * (Linux: xdg-mime, from xdg-utils); the message names it. The message
     * is valid during the call. */
    void (*errored)(int errorCode, const char* message);
    /* The client accepted the presence or clear last sent (a SET_ACTIVITY
     * reply without an error). */
    void (*presenceAccepted)(void);
} DiscordEventHandlers;

/* Values of DiscordRichPresence.statusDisplay: which text the client shows
 * in the member list and the profile's status line. UNSET sends nothing, so
 * the client keeps its default (the application's name); the others are
 * sent as the activity's status_display_type 0, 1 and 2. Any other value
 * counts as UNSET. */
#define DISCORD_STATUS_DISPLAY_UNSET 0
#define DISCORD_STATUS_DISPLAY_NAME 1
#define DISCORD_STATUS_DISPLAY_STATE 2
#define DISCORD_STATUS_DISPLAY_DETAILS 3

/* Values of DiscordRichPresence.type: the verb the client puts before the
 * activity's name. Over IPC SET_ACTIVITY takes only these four (Discord's
 * developer documentation, RPC, SET_ACTIVITY: "limited to a type of Playing
 * (0), Listening (2), Watching (3), or Competing (5)"). PLAYING, the zero of
 * a cleared struct, is the client's own default and is not sent; any other
 * value is not sent either. */
#define DISCORD_ACTIVITY_TYPE_PLAYING 0
#define DISCORD_ACTIVITY_TYPE_LISTENING 2
#define DISCORD_ACTIVITY_TYPE_WATCHING 3
#define DISCORD_ACTIVITY_TYPE_COMPETING 5

/* What the client takes in a presence: a text (state, details, the image
 * texts, name) of at most DISCORD_MAX_TEXT_LENGTH characters, counted as it
 * counts them (UTF-16 code units); an image (largeImageKey, smallImageKey)
 * that is an asset key of at most DISCORD_MAX_ASSET_KEY_BYTES or an https
 * URL of at most DISCORD_MAX_IMAGE_URL_BYTES. */
#define DISCORD_MAX_TEXT_LENGTH 128
#define DISCORD_MAX_ASSET_KEY_BYTES 32
#define DISCORD_MAX_IMAGE_URL_BYTES 256

/* The longest link (detailsUrl, stateUrl, largeImageUrl, smallImageUrl) the
 * library sends, in bytes. Discord's documentation of the activity object
 * (Gateway Events, Activity Structure and Activity Assets) names these
 * fields without a length; the only URL length it gives for an activity is
 * a button's, 1 to 512 characters. Links are held to what the client takes
 * in an image URL, so that no link costs the presence. */
#define DISCORD_MAX_LINK_URL_BYTES DISCORD_MAX_IMAGE_URL_BYTES

/* Buttons (DiscordRichPresence.buttons): at most this many; a label of 1 to
 * this many characters, counted as the client counts them (UTF-16 code
 * units); a link of at most this many bytes. */
#define DISCORD_MAX_BUTTONS 2
#define DISCORD_MAX_BUTTON_LABEL_LENGTH 32
#define DISCORD_MAX_BUTTON_URL_BYTES 512

/* A button on the profile card: its label and the link it opens. */
typedef struct DiscordButton {
    const char* label;
    const char* url;
} DiscordButton;

/* A presence to show. Fields are only ever appended, so code written for an
 * earlier version of this struct keeps its meaning, and a zeroed struct
 * sends none of the later fields. Null or empty strings and zero numbers
 * are left out of what is sent. Texts are fitted to what the client
 * accepts: their length counted as the client counts it, in UTF-16 code
 * units (a character beyond U+FFFF, such as an emoji, counts two), cut to at
 * most DISCORD_MAX_TEXT_LENGTH units without splitting a character, a text
 * of one unit padded to two, invalid UTF-8 replaced in what is sent; the
 * caller's bytes are never changed.
 * Timestamps are seconds since the Unix epoch. */
typedef struct DiscordRichPresence {
    const char* state;
    const char* details;
    int64_t startTimestamp;
    int64_t endTimestamp;
    /* An asset key of at most DISCORD_MAX_ASSET_KEY_BYTES or an https URL of
     * at most DISCORD_MAX_IMAGE_URL_BYTES, sent as it is; anything longer is
     * left out. The same for the small image. */
    const char* largeImageKey;
    const char* largeImageText;
    const char* smallImageKey;
    const char* smallImageText;
    const char* partyId;
    int partySize;
    int partyMax;
    const char* matchSecret;
    const char* joinSecret;
    const char* spectateSecret;
    int8_t instance;
    int8_t statusDisplay; /* one of DISCORD_STATUS_DISPLAY_* */
    /* The activity's name, which the client shows as "Playing <name>" in
     * place of the application's name; a text like the others. */
    const char* name;
    /* One of DISCORD_ACTIVITY_TYPE_*: "Watching <name>" instead of
     * "Playing <name>", for instance. */
    int8_t type;
    /* Links the client opens when the details text, the state text, the
     * large image or the small image is clicked (the activity's details_url,
     * state_url, assets.large_url and assets.small_url). Each is sent only
     * when it starts with "http://" or "https://", holds nothing but
     * printable ASCII without blanks (bytes 0x21 to 0x7E) and is at most
     * DISCORD_MAX_LINK_URL_BYTES long; anything else is left out, as the
     * client would refuse the presence for it. */
    const char* detailsUrl;
    const char* stateUrl;
    const char* largeImageUrl;
    const char* smallImageUrl;
    /* Buttons on the profile card, sent as the activity's buttons
     * ([{"label", "url"}], in this order). The client shows them to others
     * who look at the user's profile, never to the user. A button is sent
     * only when both its parts are usable: the label, fitted like the texts
     * above but to 1 to DISCORD_MAX_BUTTON_LABEL_LENGTH code units (cut
     * without splitting a character, never padded), and the link, which
     * must start with "https://", hold nothing but printable ASCII without
     * blanks (bytes 0x21 to 0x7E) and be at most
     * DISCORD_MAX_BUTTON_URL_BYTES long. Any other button is left out, the
     * rest of the presence still sent; a button with a null or empty label
     * is none. */
    DiscordButton buttons[DISCORD_MAX_BUTTONS];
} DiscordRichPresence;

/* Starts the library thread for `applicationId` (copied) and returns at
 * once; `handlers` is copied and may be null. With `autoRegister` non-zero
 * a launch handler for the id is registered for the running program, only
 * for ids made of decimal digits; a failure to register is silent, except a
 * handler that could not be made the default for its URL scheme
 * (DISCORD_ERROR_NO_DEFAULT_HANDLER, to the errored handler). The
 * registration runs on a thread of its own, so neither the first connection
 * nor Discord_Shutdown waits for it; a helper program it started that still
 * runs at shutdown is killed and reaped.
 * `optionalSteamId` is accepted for compatibility and unused. A second call
 * without Discord_Shutdown in between does nothing. */
void Discord_Initialize(const char* applicationId, DiscordEventHandlers* handlers, int autoRegister,
                        const char* optionalSteamId);

/* Stops and joins the library thread and closes the connection, without
 * waiting out a reconnect delay. While connected, once any presence has been
 * handed over, it first clears the presence and waits for the client to
 * confirm it: unless the client has already answered a clear as the last
 * request of the connection, a clear is
 * sent (whatever was handed over just before) and the connection stays open
 * until the client's reply to it (the one with its nonce) arrives, for at
 * most 250 milliseconds. A client that never answers delays the shutdown by
 * that much and no more. Events not yet delivered are dropped. Does nothing
 * when the library is not initialised. Changing the application id
 * (Discord_Shutdown, then Discord_Initialize with the new id) so clears the
 * presence shown under the old one. */
void Discord_Shutdown(void);

/* Called on the library thread each time an event has been queued for
 * Discord_RunCallbacks, with the context given to Discord_SetEventWake. */
typedef void (*DiscordEventWake)(void* context);

/* Makes `wake(context)` run each time the library thread queues an event
 * (ready, disconnected, errored, presenceAccepted), after the event is
 * queued, so a Discord_RunCallbacks begun after the call delivers it. Meant
 * for a caller that waits on something of its own: `wake` tells that wait
 * to end, and the caller then runs the callbacks on its thread. `wake` must
 * return quickly and must call no function of this header. A null `wake`
 * removes it. Once this returns, the previous `wake` is not called again.
 * The setting stays across Discord_Shutdown and Discord_Initialize. Any
 * thread may call it. */
void Discord_SetEventWake(DiscordEventWake wake, void* context);

/* Delivers the pending events on the calling thread, in the order they
 * happened. An event that the library thread records while this call runs
 * waits for the next call. The first call after Discord_Initialize delivers
 * nothing, so ready always comes from a later call. Events are delivered
 * one at a time outside the library's lock: a call made from a handler
 * delivers the events after the current one (the outer call then has none
 * left to deliver), and a Discord_Shutdown from a handler drops the rest. */
void Discord_RunCallbacks(void);

/* Copies `presence` at once (its strings may be freed right after; null
 * counts as a clear) and makes it the one pending presence, replacing any older one. It is sent as
 * soon as the connection is up, again after every reconnect, and never more
 * than 5 times in 20 seconds: the newest waits for the next free slot. A
 * presence equal to the pending one changes nothing and is not sent again,
 * so repeating an unchanged presence every pass costs no slot. */
void Discord_UpdatePresence(const DiscordRichPresence* presence);

/* Makes an empty presence the pending one, which removes the presence shown
 * in the client. Sent like an update. */
void Discord_ClearPresence(void);

/* Called by Discord_TryEndpoints once per place, on the calling thread.
 * `path` is valid during the call; `answered` is non-zero when the place
 * accepted a connection. */
typedef void (*DiscordEndpointVisitor)(const char* path, int answered, void* context);

/* Tries every place where the library looks for the Discord client, in the
 * order the library thread tries them when it connects, and calls `visit`
 * for each with `context`. On Linux and other POSIX systems the places are
 * Unix sockets under the first of $XDG_RUNTIME_DIR, $TMPDIR, $TMP, $TEMP
 * that is set (else /tmp): for each index N from 0 to 9, discord-ipc-N in
 * that directory, then in .flatpak/<app>/xdg-run for the Flatpak apps
 * com.discordapp.Discord, com.discordapp.DiscordCanary,
 * com.discordapp.DiscordPTB and dev.vencord.Vesktop, then in
 * app/com.discordapp.Discord and app/com.discordapp.DiscordCanary (the
 * Flatpak wrappers' relays), then in snap.discord and snap.discord-canary.
 * On Windows they are the named pipes \\?\pipe\discord-ipc-0 to -9. The
 * first place that answers is the one a connection uses.
 * Each connection is closed at once and nothing is sent on it; the call
 * never waits on a busy place, and needs no Discord_Initialize. */
void Discord_TryEndpoints(DiscordEndpointVisitor visit, void* context);

#ifdef __cplusplus
}
#endif

#endif
