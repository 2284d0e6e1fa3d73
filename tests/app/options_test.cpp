/*
 * Parses short argument lists and checks both views of the result: the raw field, which tells
 * whether a setting was given, and the Run accessor, which yields a usable value either way. The
 * first test takes an empty command line, the second a table that pairs the arguments for one
 * setting with a predicate on the parsed options.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Project::App::Mode;
using Project::App::Options;
using Project::App::ParseOptions;

// A run's settings that the command line leaves out stay unset, and the run uses its defaults.
TEST(Options, SettingsLeftOutAreUnsetAndTheRunTakesTheirDefaults) {
    const auto r = ParseOptions({});
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_FALSE(o.seed || o.dt || o.platform || o.screen || o.mode);
    EXPECT_EQ(o.RunSeed(), 1u);
    EXPECT_EQ(o.RunDt(), 1.0f / 60.0f);
    EXPECT_EQ(o.RunPlatform(), Engine::Platform::Desktop);
    EXPECT_EQ(o.RunScreen(), (Options::Screen{1080, 1920}));
    EXPECT_EQ(o.RunMode(), Mode::Game);
}

TEST(Options, SettingsGivenAreSetEvenToTheirDefaults) {
    struct Case {
        std::vector<std::string> args;
        // A plain function pointer accepts only captureless lambdas, so each row spells out its
        // expected value in its body.
        bool (*set)(const Options&);
    };
    // Rows that give a default, such as 1080x1920, look at the raw field, since the Run accessor
    // would return the same value had the option been ignored. The long seed is 2^64 - 1, the
    // largest that 64 unsigned bits hold.
    const std::vector<Case> cases = {
        {{"--seed", "1"}, [](const Options& o) { return o.seed == 1u; }},
        {{"--seed", "18446744073709551615"},
         [](const Options& o) { return o.seed == 18446744073709551615ull; }},
        {{"--dt", "0.025"}, [](const Options& o) { return o.dt == 0.025f; }},
        {{"--platform", "desktop"},
         [](const Options& o) { return o.platform == Engine::Platform::Desktop; }},
        {{"--platform", "android"},
         [](const Options& o) { return o.RunPlatform() == Engine::Platform::Android; }},
        {{"--screen", "1080x1920"},
         [](const Options& o) {
             return o.screen == Options::Screen{1080, 1920};
         }},
        {{"--screen", "720x1280"},
         [](const Options& o) {
             return o.RunScreen() == Options::Screen{720, 1280};
         }},
        {{"--mode", "game"}, [](const Options& o) { return o.mode == Mode::Game; }},
        {{"--mode", "endless"}, [](const Options& o) { return o.RunMode() == Mode::Endless; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = ParseOptions(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_TRUE(c.set(r.options));
    }
}

}  // namespace
