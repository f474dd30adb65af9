/*
 * Starts Google Test inside a private network namespace, unless the run only lists tests or
 * QVTS_SHARED_NETWORK is set in the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/NetNamespace.h"

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    if (!listing && std::getenv("QVTS_SHARED_NETWORK") == nullptr)
        enterPrivateNetwork();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
