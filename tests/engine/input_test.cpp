/*
 * Checks that platform names survive a round trip through text and near misses yield nullopt.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Engine::Platform;

TEST(PlatformNames, EachNameReadsBackAsItsPlatformAndNoOtherNameReads) {
    for (Platform p : {Platform::Android, Platform::Desktop, Platform::Web})
        EXPECT_EQ(Engine::ParsePlatform(Engine::PlatformName(p)), p) << Engine::PlatformName(p);
    // Matching is exact: different case, a stray space or an extra letter is refused.
    for (const std::string name : {"", "ios", "Android", "DESKTOP", " web", "web ", "webb"})
        EXPECT_EQ(Engine::ParsePlatform(name), std::nullopt) << "'" << name << "'";
}

}  // namespace
