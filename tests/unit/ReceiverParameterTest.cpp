/*
 * Checks the parameter name table. Every id up to and including MAX_RECEIVER_PARAM has a non-empty
 * name made of upper-case letters, digits and underscores. Both name lookups turn each name back
 * into its id, except the end marker, which gives -1.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "receiver/ReceiverParameter.h"
#include "receiver/ValueTexts.h"

namespace {

TEST(ReceiverParameterTest, EveryIdHasItsOwnNameAndTheNameFindsTheId)
{
    std::set<std::string> names;
    for (int id = 0; id <= MAX_RECEIVER_PARAM; ++id) {
        const std::string name = parameterName(id);
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos) << name;
        names.insert(name);
        // The end marker is named but is no parameter, by either lookup.
        const int expected = id < MAX_RECEIVER_PARAM ? id : -1;
        EXPECT_EQ(parameterIdFromName(name), expected) << name;
        EXPECT_EQ(parameterValueFromText(ALL_PARAMETERS, name), expected) << name;
    }
    // A set stores each distinct name once, so its size equals the 171 ids looped only if no two
    // ids share a name.
    EXPECT_EQ(names.size(), 171u);

    EXPECT_STREQ(parameterName(ALL_PARAMETERS), "ALL_PARAMETERS");
    EXPECT_STREQ(parameterName(FIXED_KEY_SIGN), "FIXED_KEY_SIGN");
    EXPECT_STREQ(parameterName(MAX_RECEIVER_PARAM), "MAX_RECEIVER_PARAM");
    EXPECT_STREQ(parameterName(-1), "");
    EXPECT_STREQ(parameterName(171), "");
    EXPECT_EQ(parameterIdFromName(""), -1);
    // Lookup matches the exact upper-case spelling, so a lower-case name is not found.
    EXPECT_EQ(parameterIdFromName("signal_lock"), -1);
}

} // namespace
