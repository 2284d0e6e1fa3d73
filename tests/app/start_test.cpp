// The one start of every backend: what it asks of the device, in which order, and what it
// makes of a device that refuses; a game it started and a loop that drives it to the end
// print what the executable prints.
#include "app/start.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "platform/headless/headless_backend.h"
#include "support/process.h"

namespace Project::App {
namespace {

using TestSupport::Lines;
using TestSupport::TempDir;

// A device that notes each call and refuses at the step it is told to.
class NotingDevice final : public Device {
  public:
    std::string refuseAt;  // "adjust", "prepare", "open" or "finish"; empty: none
    std::string calls;     // the steps called, in order

    std::string Adjust(Options&) override {
        Note("adjust");
        return refuseAt == "adjust" ? "this device cannot run that" : "";
    }
    bool Prepare(Engine::SettingsStore*&, std::ostream& err) override {
        Note("prepare");
        return Allows("prepare", err);
    }
    std::unique_ptr<Platform::Backend> Open(const Options&, Session&, std::ostream& err) override {
        Note("open");
        if (!Allows("open", err)) return nullptr;
        return std::make_unique<Platform::HeadlessBackend>();
    }
    bool UntilClosed(const Options&) const override { return false; }
    void Notice(const std::string& line, std::ostream& err) override {
        Note("notice");
        Device::Notice(line, err);
    }
    bool Finish(Platform::Backend&, const Options&, const Session&, std::ostream& err) override {
        Note("finish");
        return Allows("finish", err);
    }

  private:
    void Note(const std::string& step) { calls += (calls.empty() ? "" : " ") + step; }
    // True unless this is the step to refuse at, which says why on `err` first.
    bool Allows(const std::string& step, std::ostream& err) const {
        if (refuseAt != step) return true;
        Tell(err, "the device refused at " + step);
        return false;
    }
};

struct Ended {
    int code;
    std::string out, err;
};

Ended StartAndRun(std::vector<std::string> args, Device& device, const TempDir& d) {
    args.insert(args.end(), {"--data-dir", d / "data"});
    std::ostringstream out, err;
    const int code = RunToEnd(Start(args, device, out, err));
    return {code, out.str(), err.str()};
}

TEST(Start, AsksTheDeviceInOrderAndEndsAtTheStepThatRefuses) {
    const std::vector<std::string> run = {"--headless", "--seed", "3",        "--autoplay",
                                          "--frames",   "30",     "--summary"};
    struct Case {
        std::string refuseAt;
        std::vector<std::string> args;
        int code;
        const char* calls;
        const char* said;  // in the one line on stderr; empty: nothing is said
    };
    const Case cases[] = {
        {"", run, 0, "adjust prepare open finish", ""},
        {"adjust", run, 2, "adjust", "this device cannot run that"},
        {"prepare", run, 2, "adjust prepare", "the device refused at prepare"},
        {"open", run, 2, "adjust prepare open", "the device refused at open"},
        {"finish", run, 2, "adjust prepare open finish", "the device refused at finish"},
        {"", {"--seed"}, 2, "", "--seed"},
        {"", {"--help"}, 0, "", ""},
        // A link that cannot be raced is a notice, and the game plays all the same.
        {"",
         {"--headless", "--race", "not a link", "--frames", "5"},
         0,
         "notice adjust prepare open finish",
         "cannot race this link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuseAt + " " + testing::PrintToString(c.args));
        TempDir d;
        NotingDevice device;
        device.refuseAt = c.refuseAt;
        const Ended e = StartAndRun(c.args, device, d);
        EXPECT_EQ(e.code, c.code) << e.err;
        EXPECT_EQ(device.calls, c.calls);
        EXPECT_EQ(Lines(e.err), *c.said ? 1 : 0) << e.err;
        EXPECT_NE(e.err.find(c.said), std::string::npos) << e.err;
        const bool summary = c.code == 0 && c.args.back() == "--summary";
        EXPECT_EQ(e.out.find("\"frames\"") != std::string::npos, summary) << e.out;
    }
}

// The executable's main is this start and this loop: in the process and out of it, one run
// prints the same bytes.
TEST(Start, RunToTheEndPrintsWhatTheExecutablePrints) {
    TempDir inside, outside;
    const std::vector<std::string> args = {"--headless", "--seed", "5",        "--autoplay",
                                           "--summary",  "--hash", "--frames", "900"};
    DesktopDevice device;
    const Ended in = StartAndRun(args, device, inside);
    std::vector<std::string> binary = args;
    binary.insert(binary.end(), {"--data-dir", outside / "data"});
    const auto out = TestSupport::RunGame(binary, outside);
    ASSERT_EQ(out.code, 0) << out.err;
    EXPECT_EQ(in.code, 0) << in.err;
    EXPECT_EQ(in.out, out.out);
    EXPECT_EQ(in.err, out.err);
}

}  // namespace
}  // namespace Project::App
