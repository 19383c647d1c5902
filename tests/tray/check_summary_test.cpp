#include "tray/check_summary.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckSummary, ProblemsWithTheirExplainingLinesOrWhatWasFoundRight)
{
    const std::string report = "ok       configuration file: /home/a/orvantel.ini\n"
                               "problem  Discord: no desktop client found\n"
                               "         tried 90 places\n"
                               "ok       handheld 10.0.0.5:51966 answered\n"
                               "problem  appID is not all digits\r\n";
    const CheckSummary failed = summarize_check(report, 1);
    EXPECT_EQ(failed.title, "Check setup: 2 problems found");
    EXPECT_EQ(failed.body, "Discord: no desktop client found\n  tried 90 places\nappID is not all digits");

    const CheckSummary one = summarize_check("problem  only this\n", 1);
    EXPECT_EQ(one.title, "Check setup: 1 problem found");
    EXPECT_EQ(one.body, "only this");

    const CheckSummary passed = summarize_check("ok       a\n         a detail\nok       b\n", 0);
    EXPECT_EQ(passed.title, "Check setup: no problem found");
    EXPECT_EQ(passed.body, "a\nb");
}

// A check that failed without a problem line (it crashed, or is not ours)
// shows its last words.
TEST(CheckSummary, AFailureWithoutAProblemLineShowsTheLastLines)
{
    EXPECT_EQ(summarize_check("one\ntwo\nthree\nfour\n", 3).body, "two\nthree\nfour");
    const CheckSummary silent = summarize_check("", 139);
    EXPECT_EQ(silent.title, "Check setup failed (status 139)");
    EXPECT_EQ(silent.body, "It wrote nothing");
    EXPECT_EQ(check_took_too_long(60).title, "Check setup took too long");
    EXPECT_NE(check_took_too_long(60).body.find("after 60 s"), std::string::npos);
}

} // namespace
