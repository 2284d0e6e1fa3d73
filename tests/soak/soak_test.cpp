// The long soak: a thousand autoplay runs on one store in one process, with scene reloads
// between them, a new seed for every run and random taps on every button in every tenth
// run. The binary is the sanitized one: a crash, a sanitizer report or a leak fails the
// process. The store must never go backwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/process.h"

namespace {

using Json = nlohmann::json;

TEST(Soak, AThousandRunsOnOneStore) {
    TestSupport::TempDir d;
    auto r = TestSupport::RunGame({"--headless", "--soak", "--runs", "1000", "--seed", "20261223",
                                   "--summary", "--data-dir", d / "data"},
                                  d);
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 4000);
    Json s = Json::parse(r.out);
    const Json& runs = s["runs"];
    ASSERT_EQ(runs.size(), 1000u);
    int finishes = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        const Json &a = runs[i - 1], &b = runs[i];
        EXPECT_GE(b["level"].get<int>(), a["level"].get<int>()) << "run " << i;
        EXPECT_GE(b["owned"].get<int>(), a["owned"].get<int>()) << "run " << i;
        // Only a purchase spends gems, and a purchase adds an owned body.
        if (b["owned"] == a["owned"]) {
            EXPECT_GE(b["wallet"].get<int>(), a["wallet"].get<int>()) << "run " << i;
        }
        finishes += b["outcome"] == "finish";
    }
    EXPECT_GT(finishes, 500);
}

}  // namespace
