// The publisher's handlers write the notice the status screen shows; the
// library calls them with what Discord or its own connection work reported.

#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "presence/presence_publisher.h"
#include "support/shared_records.h"

namespace {

// Adds nothing to its base but the suite name. The tests call the handlers directly, with no
// connection, and read the result back from the shared records, which must start with an empty
// notice.
class NoticeTest : public testsupport::SharedRecordsTest {};

TEST_F(NoticeTest, DiscordsCloseAndErrorAreShownWithTheirCode)
{
    handleDiscordDisconnected(4000, "Invalid Client ID");
    EXPECT_EQ(copy_discord_notice(), "Discord says: Invalid Client ID (4000)");
    handleDiscordErrored(4000, "child \"activity\" fails");
    EXPECT_EQ(copy_discord_notice(), "Discord says: child \"activity\" fails (4000)");
    // Without a message, the code alone.
    handleDiscordDisconnected(1000, "");
    EXPECT_EQ(copy_discord_notice(), "Discord says: 1000");
    // A null message must be accepted and treated like an empty one, and code 0 is still printed.
    handleDiscordErrored(0, nullptr);
    EXPECT_EQ(copy_discord_notice(), "Discord says: 0");
}

TEST_F(NoticeTest, NoClientFoundHasItsOwnLine)
{
    // The code picks this fixed line; neither the message passed in nor the number appears in it.
    handleDiscordDisconnected(DISCORD_ERROR_NO_CLIENT, "no Discord client found");
    EXPECT_EQ(copy_discord_notice(), "Discord: no desktop client found");
}

// These codes must neither set a notice nor clear one, so they are tried first on an empty notice
// and then on one already set. That way a lost connection cannot wipe out the reason Discord gave
// earlier.
TEST_F(NoticeTest, TheLibrarysOtherCodesLeaveTheNoticeAsItIs)
{
    for (const int code : {DISCORD_ERROR_CONNECTION_LOST, DISCORD_ERROR_PROTOCOL, DISCORD_ERROR_NO_READY}) {
        handleDiscordDisconnected(code, "connection lost");
        EXPECT_EQ(copy_discord_notice(), "") << code;
    }
    handleDiscordErrored(DISCORD_ERROR_NO_WAKE_CHANNEL, "cannot create the wake-up pipe");
    EXPECT_EQ(copy_discord_notice(), "");
    handleDiscordDisconnected(4000, "Invalid Client ID");
    for (const int code : {DISCORD_ERROR_CONNECTION_LOST, DISCORD_ERROR_PROTOCOL, DISCORD_ERROR_NO_READY}) {
        handleDiscordDisconnected(code, "connection lost");
        EXPECT_EQ(copy_discord_notice(), "Discord says: Invalid Client ID (4000)") << code;
    }
    handleDiscordErrored(DISCORD_ERROR_NO_WAKE_CHANNEL, "cannot create the wake-up pipe");
    EXPECT_EQ(copy_discord_notice(), "Discord says: Invalid Client ID (4000)");
}

TEST_F(NoticeTest, ReadyAndAnAcceptedPresenceClearIt)
{
    handleDiscordDisconnected(4000, "Invalid Client ID");
    const DiscordUser alex{"987", "alex", "42", ""};
    handleDiscordReady(&alex);
    EXPECT_EQ(copy_discord_notice(), "");
    EXPECT_EQ(copy_user().username, "alex");

    // Sets a notice again, since ready has just cleared it; otherwise the check after the accepted
    // presence would pass without testing anything.
    handleDiscordErrored(4000, "rejected");
    handleDiscordPresenceAccepted();
    EXPECT_EQ(copy_discord_notice(), "");

    handleDiscordDisconnected(DISCORD_ERROR_NO_CLIENT, "no Discord client found");
    // Ready without a user still has to clear the notice, here the one for no client found.
    handleDiscordReady(nullptr);
    EXPECT_EQ(copy_discord_notice(), "");
}

} // namespace
