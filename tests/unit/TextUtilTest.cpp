#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "receiver/TextUtil.h"

namespace {

TEST(TextUtilTest, IntToTextWritesTheUsualForm)
{
    struct Case {
        int value;
        int base;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},       {-42, 10, "-42"},           {8191, 10, "8191"},
        {255, 16, "ff"},    {5, 2, "101"},              {35, 36, "z"},
        {INT_MAX, 10, "2147483647"}, {INT_MIN, 10, "-2147483648"},
        {7, 1, ""},         {7, 0, ""},                 {7, 37, ""}, // no digits for these bases
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " base " + std::to_string(c.base));
        char buffer[12];
        EXPECT_EQ(intToText(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(TextUtilTest, ReverseTextReversesInPlace)
{
    const char* const cases[][2] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"1918", "8191"}};
    for (const auto& c : cases) {
        std::string text = c[0];
        reverseText(text.data());
        EXPECT_EQ(text, c[1]);
    }
}

// Pins the local time zone to UTC for one test, then puts the old one back.
class UtcTimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        hadTz = old != nullptr;
        if (hadTz)
            oldTz = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadTz = false;
    std::string oldTz;
};

TEST_F(UtcTimeZone, TimeStampTextOfAGivenMoment)
{
    // 2026-12-13 09:05:07 UTC
    EXPECT_EQ(timeStampText(1797152707, 42999), "2026/12/13 9:05:07.042");
    // Midnight: the hour has no padding, the milliseconds three digits.
    EXPECT_EQ(timeStampText(0, 0), "1970/01/01 0:00:00.000");
    EXPECT_EQ(timeStampText(1798934399, 999999), "2027/01/02 23:59:59.999");
}

TEST_F(UtcTimeZone, TimeStampTextNowHasTheSameForm)
{
    const time_t before = time(nullptr);
    const std::string now = timeStampText();
    const time_t after = time(nullptr);
    // The text of "now" must be the text of a moment between the two reads.
    const std::string seconds = now.substr(0, now.size() - 4);
    bool matched = false;
    for (time_t t = before; t <= after; ++t)
        matched = matched || timeStampText(t, 0).substr(0, seconds.size() + 1) == seconds + ".";
    EXPECT_TRUE(matched) << now;
}

} // namespace
