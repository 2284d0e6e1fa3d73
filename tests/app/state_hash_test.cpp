// The state hash, pinned: autopilot runs of a fixed length end in these exact states. A
// change that alters the simulation (a rule, a formula, the order of the frame, the scene
// data) changes these numbers; when it does so on purpose, write the new ones here. The node
// build of the game prints the same hashes (tests/web/same_summary.test.mjs).
#include "app/state_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"

namespace Project::App {
namespace {

using Json = nlohmann::json;
using TestSupport::TempDir;

TEST(StateHash, AutopilotRunsEndInTheirPinnedStates) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* hash;
    };
    const Case cases[] = {
        {"the first level", {"--seed", "1", "--autoplay", "--frames", "600"}, "8b89be6552dc3a07"},
        {"the endless scroller",
         {"--seed", "4", "--mode", "endless", "--autoplay", "--frames", "600"},
         "fa0565c8e2435d71"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        std::vector<std::string> args = c.args;
        args.push_back("--hash");
        const auto r = TestSupport::RunHeadless(args, d);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Json::parse(r.out)["stateHash"], c.hash);
    }
}

// The hash sees the smallest change of any node: one step of a float in its last place.
TEST(StateHash, ChangesWithTheLastBitOfANode) {
    TempDir d;
    Options o;
    o.dataDir = d / "data";
    OpenResult opened = OpenSession(o);
    ASSERT_TRUE(opened.session) << opened.error;
    Session& s = *opened.session;
    for (int i = 0; i < 30; ++i)
        s.runner->Frame(1.0f / 60);
    const uint64_t before = StateHash(s);
    EXPECT_EQ(StateHash(s), before) << "reading the state changes nothing";
    Engine::Node& node = *s.runner->scene().roots().back();
    const Engine::Vec3 p = node.localPosition();
    node.SetLocalPosition({std::nextafter(p.x, 1e9f), p.y, p.z});
    EXPECT_NE(StateHash(s), before);
    node.SetLocalPosition(p);
    EXPECT_EQ(StateHash(s), before);
    node.SetActive(!node.activeSelf());
    EXPECT_NE(StateHash(s), before);
}

}  // namespace
}  // namespace Project::App
