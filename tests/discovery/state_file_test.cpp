// The state file's format, the backoff of the sweeps and the addresses'
// text form.

#include <gtest/gtest.h>

#include "discovery/backoff.h"
#include "discovery/discovery.h"
#include "discovery/ipv4.h"
#include "discovery/state_file.h"

namespace {

struct StateCase {
    const char* name;
    std::string text;
    bool valid;
    const char* address;
    const char* hardware;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateFileText : public testing::TestWithParam<StateCase> {};

TEST_P(StateFileText, GarbledIsIgnored)
{
    const auto state = parse_handheld_state(GetParam().text);
    ASSERT_EQ(state.has_value(), GetParam().valid);
    if (state) {
        EXPECT_EQ(ipv4_text(state->address), GetParam().address);
        EXPECT_EQ(state->hardware, GetParam().hardware);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StateFileText, testing::Values(
    StateCase{"AsWritten", "# Orvantel: the PS Vita found last\naddress=192.168.1.23\nhardware=00:11:22:aa:bb:cc\n",
              true, "192.168.1.23", "00:11:22:aa:bb:cc"},
    StateCase{"WithoutHardware", "address=10.0.0.5\n", true, "10.0.0.5", ""},
    StateCase{"CrlfAndUpperCaseDashes", "address=10.0.0.5\r\nhardware=00-11-22-AA-BB-CC\r\n", true, "10.0.0.5",
              "00:11:22:aa:bb:cc"},
    StateCase{"NoFinalLineEnd", "address=10.0.0.5", true, "10.0.0.5", ""},
    StateCase{"Empty", "", false, "", ""},
    StateCase{"OnlyHardware", "hardware=00:11:22:aa:bb:cc\n", false, "", ""},
    StateCase{"AddressOutOfRange", "address=192.168.1.256\n", false, "", ""},
    StateCase{"AddressWithPort", "address=192.168.1.2:51966\n", false, "", ""},
    StateCase{"AddressWithBlank", "address= 192.168.1.2\n", false, "", ""},
    StateCase{"ZeroAddress", "address=0.0.0.0\n", false, "", ""},
    StateCase{"ShortHardware", "address=10.0.0.5\nhardware=00:11:22:aa:bb\n", false, "", ""},
    StateCase{"UnknownName", "address=10.0.0.5\ncolour=blue\n", false, "", ""},
    StateCase{"TwoAddresses", "address=10.0.0.5\naddress=10.0.0.6\n", false, "", ""},
    StateCase{"LineWithoutEquals", "address=10.0.0.5\ngarbage\n", false, "", ""},
    StateCase{"BinaryBytes", std::string("address=10.0.0.5\n\0\xff\x01", 20), false, "", ""}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(StateFile, WhatIsWrittenReadsBack)
{
    for (const HandheldState& state : {HandheldState{*parse_ipv4("192.168.1.23"), "00:11:22:aa:bb:cc"},
                                       HandheldState{*parse_ipv4("10.255.0.1"), ""}}) {
        const auto back = parse_handheld_state(format_handheld_state(state));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->address, state.address);
        EXPECT_EQ(back->hardware, state.hardware);
    }
}

TEST(SweepBackoff, ThirtySecondsThenWithinAMinuteForGood)
{
    const std::vector<long> expected = {0, 30, 55, 55, 55, 55};
    for (unsigned sweeps = 0; sweeps < expected.size(); ++sweeps)
        EXPECT_EQ(sweep_backoff(sweeps).count(), expected[sweeps]) << sweeps << " empty sweeps";
    EXPECT_EQ(sweep_backoff(4000000000u).count(), 55);
}

TEST(DiscoveryRequest, AutoInAnyLetterCase)
{
    for (const char* value : {"auto", "AUTO", "Auto", "aUtO"})
        EXPECT_TRUE(discovery_requested(value)) << value;
    for (const char* value : {"NULL", "", "auto ", "autox", "192.168.1.5", "automatic"})
        EXPECT_FALSE(discovery_requested(value)) << value;
}

TEST(Ipv4Text, DottedQuadsOnly)
{
    EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
    EXPECT_EQ(parse_ipv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(ipv4_text(0xC0A80117), "192.168.1.23");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.4 ", "0001.2.3.4", "a.b.c.d", "-1.2.3.4"})
        EXPECT_FALSE(parse_ipv4(bad).has_value()) << bad;
}

} // namespace
