// The autostart entry's Exec= value: a path that the desktop splits or
// expands would start something else, or nothing.

#include <gtest/gtest.h>

#include "tray_linux/autostart.h"

namespace {

struct ExecCase {
    const char* name;
    std::string path;
    std::optional<std::string> expected;
};

void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

class ExecValueTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecValueTest, QuotesAndEscapesAsDesktopEntriesAreRead)
{
    EXPECT_EQ(autostart_exec_value(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecValueTest,
    testing::Values(ExecCase{"plain", "/usr/bin/orvantel-tray", "/usr/bin/orvantel-tray"},
                    ExecCase{"space", "/home/a b/orvantel-tray", "\"/home/a b/orvantel-tray\""},
                    // Inside quotes \ " ` $ take a backslash, and the string
                    // value doubles every backslash again.
                    ExecCase{"dollar", "/opt/$HOME/orvantel-tray", "\"/opt/\\\\$HOME/orvantel-tray\""},
                    ExecCase{"quote", "/opt/a\"b/orvantel-tray", "\"/opt/a\\\\\"b/orvantel-tray\""},
                    ExecCase{"backslash", "/opt/a\\b/orvantel-tray", "\"/opt/a\\\\\\\\b/orvantel-tray\""},
                    ExecCase{"semicolon", "/opt/a;rm/orvantel-tray", "\"/opt/a;rm/orvantel-tray\""},
                    // A field code would be replaced by the desktop.
                    ExecCase{"percent", "/opt/100%u/orvantel-tray", "/opt/100%%u/orvantel-tray"},
                    ExecCase{"utf8", "/home/\xc5\x81ukasz/orvantel-tray", "/home/\xc5\x81ukasz/orvantel-tray"},
                    ExecCase{"relative", "bin/orvantel-tray", std::nullopt},
                    ExecCase{"empty", "", std::nullopt},
                    ExecCase{"newline", "/opt/a\nExec=/bin/evil", std::nullopt},
                    ExecCase{"not utf8", "/opt/\xff/orvantel-tray", std::nullopt}),
    [](const testing::TestParamInfo<ExecCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(AutostartEntry, StartsOnlyThePathItWasWrittenForUnlessHidden)
{
    const std::string exe = "/home/a b/orvantel-tray";
    const std::string entry = autostart_entry(exe);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/home/a b/orvantel-tray\"\n"), std::string::npos) << entry;
    EXPECT_TRUE(entry_starts(entry, exe));
    EXPECT_FALSE(entry_starts(entry, "/usr/bin/orvantel-tray"));
    EXPECT_FALSE(entry_starts(entry + "Hidden=true\n", exe));
    EXPECT_EQ(autostart_entry("relative/orvantel-tray"), "");
    EXPECT_FALSE(entry_starts("", "relative/orvantel-tray"));
}

} // namespace
