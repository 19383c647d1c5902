// The publisher thread in this process against the stand-in Discord, with
// the shared records set by the test as the poller would set them (and
// their change told, as every writer tells it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "discord/sim_fixture.h"
#include "bridge/publisher_thread.h"
#include "support/shared_records.h"

namespace {

using discordtest::Event;

bool has_activity(const Event& event)
{
    return event["args"].HasMember("activity");
}

bool playing(const Event& event, const char* title)
{
    return has_activity(event) && event["args"]["activity"].HasMember("state")
        && std::strcmp(event["args"]["activity"]["state"].GetString(), title) == 0;
}

GameData record_of(const char* titleId, const char* title)
{
    GameData record{};
    std::memcpy(record.titleId, titleId, std::strlen(titleId));
    std::memcpy(record.title, title, std::strlen(title));
    return record;
}

class Publisher : public testsupport::SharedRecordsTest {};

// Publishing stands on the link's `hasRecord`: a link that is up but has
// delivered no record yet gets the cleared presence, not an empty activity.
TEST_F(Publisher, LinkWithoutARecordPublishesNothingUntilItsFirstRecord)
{
    testsupport::TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        unsetenv(name);
    // The launch handler goes into the test's own directory.
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    discordtest::Sim sim(dir.path() + "/discord-ipc-0", dir.path() + "/discord.log");

    testsupport::write_link_record([](LinkState& link) { link.vitaOk = true; });
    std::thread publisher(runDiscord, "123456789012345678", PresenceOptions{}, std::nullopt);

    ASSERT_TRUE(sim.wait_count("set_activity", 1));
    const auto first = sim.events("set_activity");
    EXPECT_FALSE(has_activity(first.front())) << discordtest::to_json(first.front());

    // The record arrives: from then on it is published.
    testsupport::write_link_record([](LinkState& link) {
        link.game = record_of("ABCD12345", "Some Game");
        link.hasRecord = true;
    });
    EXPECT_TRUE(sim.wait_events("set_activity", [](const std::vector<Event>& events) {
        return !events.empty() && playing(events.back(), "Some Game");
    }));
    for (const auto& request : sim.events("set_activity"))
        EXPECT_TRUE(!has_activity(request) || playing(request, "Some Game")) << discordtest::to_json(request);

    request_stop();
    publisher.join();
}

} // namespace
