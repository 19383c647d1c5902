#include <gtest/gtest.h>

#include "art/art_answers.h"
#include "art/art_finder.h"
#include "presence/presence_options.h"

namespace {

const char* const kSearch = R"({"success":true,"data":[
    {"id":5010,"name":"Persona 4 Golden Arena"},
    {"id":5001,"name":"PERSONA 4 GOLDEN"},
    {"id":5002,"name":"Persona 4 Golden"}]})";

TEST(ArtAnswers, TheExactNameWinsElseTheFirstResult)
{
    EXPECT_EQ(best_game(kSearch, "persona 4 golden").value, 5001);
    EXPECT_EQ(best_game(kSearch, "Persona").value, 5010);
    const auto none = best_game(R"({"success":true,"data":[]})", "Persona");
    EXPECT_FALSE(none.garbled);
    EXPECT_FALSE(none.value);
    // An entry without a numeric id is passed over.
    EXPECT_EQ(best_game(R"({"success":true,"data":[{"id":"x","name":"A"},{"id":7,"name":"B"}]})", "A").value, 7);
}

TEST(ArtAnswers, WhatIsNotTheApisAnswerIsGarbled)
{
    for (const char* json : {"", "not json", "[]", R"({"success":false,"data":[]})", R"({"success":true})",
                             R"({"success":true,"data":{}})", R"({"success":true,"data":[)"}) {
        EXPECT_TRUE(best_game(json, "A").garbled) << json;
        EXPECT_TRUE(first_usable_picture(json).garbled) << json;
    }
}

TEST(ArtAnswers, OnlyAStaticPlainPictureWithALinkDiscordTakesIsUsed)
{
    const std::string longLink = "https://cdn.example/" + std::string(240, 'x') + ".png";
    const std::string json = R"({"success":true,"data":[
        {"url":"https://cdn.example/nsfw.png","nsfw":true},
        {"url":"https://cdn.example/humor.png","humor":true},
        {"url":"https://cdn.example/moving.gif","mime":"image/gif"},
        {"url":"http://cdn.example/plain.png"},
        {"url":")" + longLink + R"("},
        {"url":"https://cdn.example/a\u0001b.png"},
        {"thumb":"https://cdn.example/no-url.png"},
        {"url":"https://cdn.example/good.png","mime":"image/png","nsfw":false,"humor":false},
        {"url":"https://cdn.example/later.png"}]})";
    EXPECT_EQ(first_usable_picture(json).value, "https://cdn.example/good.png");
    EXPECT_FALSE(first_usable_picture(R"({"success":true,"data":[{"url":"http://cdn.example/a.png"}]})").value);
}

TEST(ArtAnswers, FailuresSayWhatToDo)
{
    ArtOutcome refused;
    refused.failure = ArtFailure::refusedKey;
    refused.status = 401;
    EXPECT_EQ(art_failure_text(refused),
              "SteamGridDB refused artKey (401): copy the key from your SteamGridDB preferences again");
    ArtOutcome offline;
    offline.failure = ArtFailure::noAnswer;
    offline.why = "Could not resolve hostname";
    EXPECT_EQ(art_failure_text(offline), "SteamGridDB cannot be reached (Could not resolve hostname): check the "
                                         "network; cover art is asked for again later");
}

TEST(ArtKey, IsShownByItsLastFourCharactersAtMost)
{
    EXPECT_EQ(masked_key("0123456789abcdef0123456789abcdef"), "****cdef");
    EXPECT_EQ(masked_key("short"), "****");
    EXPECT_EQ(masked_key("12345678"), "****");
}

} // namespace
