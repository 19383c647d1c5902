#include <gtest/gtest.h>

#include "art/art_cache.h"
#include "art/art_lookup.h"
#include "core/config.h"
#include "support/temp_dir.h"

namespace {

TEST(ArtCache, WhatIsWrittenIsReadBack)
{
    ArtCache cache;
    cache.lastTitleId = "PCSE00120";
    cache.lastTitle = "Persona\t4\nGolden";
    remember_art(cache, "PCSE00120", {"https://cdn.example/p4g.png", 1767400000});
    remember_art(cache, "abcd12345", {"", 1767400001});
    const auto read = parse_art_cache(format_art_cache(cache));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastTitleId, "PCSE00120");
    EXPECT_EQ(read->lastTitle, "Persona 4 Golden"); // a tab or line end in a title cannot split a line
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries.at("pcse00120").link, "https://cdn.example/p4g.png");
    EXPECT_EQ(read->entries.at("pcse00120").time, 1767400000);
    EXPECT_EQ(read->entries.at("abcd12345").link, "");
}

TEST(ArtCache, GarbledTextIsRefusedWhole)
{
    for (const char* text : {
             "art\tpcse00120\t1767400000\n",                              // no link
             "art\tpcse00120\tsoon\thttps://cdn.example/a.png\n",        // no time
             "art\tpcse00120\t-5\thttps://cdn.example/a.png\n",          // a negative time
             "art\tpcse00120\t1767400000\thttp://cdn.example/a.png\n",   // not https
             "art\tpcse00120\t1767400000\thttps://cdn.example/a b.png\n",// a blank
             "art\tpcse/../x\t1767400000\thttps://cdn.example/a.png\n",  // no title id
             "none\tpcse00120\t1767400000\textra\n",
             "address=192.168.1.23\n",
             "\x7f\x45\x4c\x46\x02\x01",
         })
        EXPECT_FALSE(parse_art_cache(text)) << text;
    EXPECT_TRUE(parse_art_cache("# a comment\r\n\r\nnone\tpcse00120\t1\r\n"));
}

TEST(ArtCache, LinksAreKeptAMonthAndNonesAWeek)
{
    const std::int64_t day = 24 * 60 * 60;
    const std::int64_t now = 1767400000;
    EXPECT_TRUE(art_entry_fresh({"https://cdn.example/a.png", now - 29 * day}, now));
    EXPECT_FALSE(art_entry_fresh({"https://cdn.example/a.png", now - 30 * day}, now));
    EXPECT_TRUE(art_entry_fresh({"", now - 6 * day}, now));
    EXPECT_FALSE(art_entry_fresh({"", now - 7 * day}, now));
    // Learnt "in the future": the clock was set back, so it is asked again.
    EXPECT_FALSE(art_entry_fresh({"https://cdn.example/a.png", now + day}, now));
}

TEST(ArtCache, TheOldestTitlesGoPastTheBound)
{
    ArtCache cache;
    for (std::size_t i = 0; i < kArtCacheMaxTitles + 5; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "T%08zu", i);
        // Times out of order: the bound goes by time, not by name.
        const std::int64_t time = i < 5 ? 1000 + static_cast<std::int64_t>(i) : 5000 + static_cast<std::int64_t>(i);
        remember_art(cache, id, {"", time});
    }
    EXPECT_EQ(cache.entries.size(), kArtCacheMaxTitles);
    for (int i = 0; i < 5; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "t%08d", i);
        EXPECT_EQ(cache.entries.count(id), 0u) << id;
    }
    EXPECT_EQ(cache.entries.count("t00000005"), 1u);
    EXPECT_LE(format_art_cache(cache).size(), kArtCacheMaxBytes);
}

TEST(ArtRetry, StartsAtAMinuteAndDoublesToAnHour)
{
    using std::chrono::seconds;
    EXPECT_EQ(art_retry_after(1), seconds(60));
    EXPECT_EQ(art_retry_after(2), seconds(120));
    EXPECT_EQ(art_retry_after(6), seconds(1920));
    EXPECT_EQ(art_retry_after(7), seconds(3600));
    EXPECT_EQ(art_retry_after(1000), seconds(3600));
}

} // namespace

namespace {

// A key written without its "=" is a skipped line, and the warning that
// names the line must not name the key with it.
TEST(ArtKeyInTheFile, AMistypedLineIsToldWithoutTheKey)
{
    testsupport::TempDir dir;
    const std::string path = dir.write_file("orvantel.ini", "[General]\nappID=1\nartKey 0123456789abcdef0123\n"
                                                            "  ARTKEY: 0123456789abcdef0123\n");
    const auto config = read_config(path);
    ASSERT_TRUE(config);
    ASSERT_FALSE(config->warnings.empty());
    for (const ConfigWarning& warning : config->warnings)
        EXPECT_EQ(warning.text.find("0123456789abcdef"), std::string::npos) << warning.text;
}

} // namespace
