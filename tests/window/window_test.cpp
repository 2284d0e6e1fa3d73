// The game in a real window, as a person sees it: under a virtual X display (Xvfb, started
// here) with Mesa's software renderer, the game writes screenshots that these tests read
// back, and a scripted drag in the window shapes the character exactly as it does headless.
// Every run steps a fixed --dt and every screenshot draws the world at a fixed share of the
// pixels, so nothing depends on how fast the machine draws.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store_sqlite.h"
#include "game/base/keys.h"
#include "support/process.h"

namespace {

using Json = nlohmann::json;
using TestSupport::TempDir;

// --- The virtual display ---------------------------------------------------------------

// One Xvfb for the whole test process, on a display number it picks itself.
class VirtualDisplay {
  public:
    static VirtualDisplay& Get() {
        static VirtualDisplay display;
        return display;
    }
    const std::string& error() const { return error_; }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "cannot make a pipe for Xvfb";
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                      "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(fds[0]);
            error_ = "cannot run Xvfb (is Debian's xvfb installed? scripts/bootstrap installs it)";
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb started but reported no display within 30 s";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Mesa's software renderer: the same picture on every machine, GPU or not.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The mixer runs on a device that discards the sound (CI has no speakers).
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // With no session bus, D-Bus (which SDL asks while it starts) launches one by forking;
        // a fork while the painting helpers allocate can leave the child stuck for ever on the
        // sanitizer's allocator lock, and the game waiting on it. An address that fails at
        // once makes it give up without forking.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/squashdash-test-bus", 1);
        // The GL driver and D-Bus libraries keep allocations until exit that LeakSanitizer
        // cannot attribute (the driver is unloaded first); leaks of the game's own code are
        // checked by the headless tests, which run the same code without a window.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }

    pid_t pid_ = -1;
    std::string error_;
};

// --- Pictures ----------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Picture Load(const std::string& path) {
    Picture p;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(
        stbi_load(path.c_str(), &p.width, &p.height, &channels, 3), stbi_image_free);
    if (data) p.rgb.assign(data.get(), data.get() + static_cast<size_t>(p.width) * p.height * 3);
    return p;
}

// A box of the picture as fractions of its size, origin top left.
struct Area {
    float x0, y0, x1, y1;
};

void ForEach(const Picture& p, Area a, const std::function<void(Rgb)>& visit) {
    for (int y = static_cast<int>(a.y0 * p.height); y < static_cast<int>(a.y1 * p.height); ++y)
        for (int x = static_cast<int>(a.x0 * p.width); x < static_cast<int>(a.x1 * p.width); ++x)
            visit(p.at(x, y));
}

// The share of the area that its most common colour covers.
double CommonestShare(const Picture& p, Area a) {
    std::map<int, int> counts;
    int total = 0;
    ForEach(p, a, [&](Rgb c) {
        ++counts[(c.r << 16) | (c.g << 8) | c.b];
        ++total;
    });
    int most = 0;
    for (auto& [colour, n] : counts)
        most = std::max(most, n);
    return total ? static_cast<double>(most) / total : 1;
}

// The mean difference per channel (0 to 255) of two pictures over an area.
double MeanDifference(const Picture& a, const Picture& b, Area area) {
    double sum = 0;
    long n = 0;
    int y0 = static_cast<int>(area.y0 * a.height), y1 = static_cast<int>(area.y1 * a.height);
    int x0 = static_cast<int>(area.x0 * a.width), x1 = static_cast<int>(area.x1 * a.width);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgb p = a.at(x, y), q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            ++n;
        }
    return n ? sum / (3.0 * n) : 0;
}

int Count(const Picture& p, Area a, const std::function<bool(Rgb)>& test) {
    int n = 0;
    ForEach(p, a, [&](Rgb c) { n += test(c) ? 1 : 0; });
    return n;
}

// --- Running the game ----------------------------------------------------------------------

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string& error = VirtualDisplay::Get().error();
        ASSERT_TRUE(error.empty()) << "no virtual display for the window tests: " << error;
        std::filesystem::create_directories(SQUASH_SCREENSHOTS);
    }

    static std::string Shot(const std::string& name) {
        return std::string(SQUASH_SCREENSHOTS) + "/" + name + ".png";
    }

    // Runs the game with `args` and the scratch data dir; returns its summary.
    Json Run(std::vector<std::string> args, const std::string& dataDir) {
        args.insert(args.end(), {"--data-dir", dataDir, "--dt", "0.0166667", "--summary"});
        auto r = TestSupport::RunGame(args, scratch_);
        EXPECT_EQ(r.code, 0) << r.err;
        Json summary = Json::parse(r.out, nullptr, false);
        EXPECT_FALSE(summary.is_discarded()) << "no summary on stdout: " << r.out << r.err;
        return summary;
    }

    // Runs the game as Run does and writes its last frame to Shot(name). The world's share
    // of the pixels is fixed (at the share a software renderer starts at): left to follow
    // the frame times, it would draw a shot taken under load at another share than the
    // same shot taken on an idle machine.
    Json Screenshot(std::vector<std::string> args, const std::string& name,
                    const std::string& dataDir) {
        args.insert(args.end(), {"--screenshot", Shot(name), "--world-scale", "0.6"});
        return Run(args, dataDir);
    }

    // An input script in the scratch folder: a tap on the menu's play button, as a person
    // starts a run, and then `more`.
    std::string Script(const std::string& more = "") {
        std::string path = scratch_ / "input.txt";
        TestSupport::WriteFile(path, "{\"frame\": 3, \"tap\": \"BtnPlay\"}\n" + more);
        return path;
    }

    TempDir scratch_;
};

// The ghost's free colour (a mint green), blended translucent over whatever is behind it.
bool GhostGreen(Rgb c) {
    return c.g > c.r + 25 && c.g > c.b + 10 && c.g > 150;
}

constexpr Area kWhole{0, 0, 1, 1};

TEST_F(WindowTest, TheMenuIsDrawn) {
    Json s = Screenshot({"--frames", "20"}, "menu", scratch_ / "data");
    Picture menu = Load(Shot("menu"));
    ASSERT_EQ(menu.width, 540) << "the default window is 540 x 960";
    ASSERT_EQ(menu.height, 960);
    EXPECT_LT(CommonestShare(menu, kWhole), 0.5) << "a picture, not one colour";
    // The lower half holds the menu's controls: more than a plain floor.
    EXPECT_LT(CommonestShare(menu, {0, 0.5f, 1, 1}), 0.8);
    EXPECT_EQ(s["perf"]["firstFrameMs"].get<double>() > 0, true);
}

// Seed 3 puts a block with an opening ahead early on; by frame 180 the runner is close to it
// and the ghost stands in its opening.
TEST_F(WindowTest, ARunShowsTheBlockWithTheGhostInItsOpening) {
    Json s = Screenshot({"--seed", "3", "--autoplay", "--input", Script(), "--frames", "180"},
                        "running", scratch_ / "data");
    EXPECT_EQ(s["outcome"], "running");
    EXPECT_FALSE(s["target"].is_null()) << "the ghost has a block to stand at";
    Picture run = Load(Shot("running"));
    ASSERT_EQ(run.width, 540);
    EXPECT_LT(CommonestShare(run, kWhole), 0.5);
    EXPECT_GT(Count(run, {0.2f, 0.1f, 0.85f, 0.6f}, GhostGreen), 500)
        << "the translucent ghost in the middle of the screen";
    EXPECT_EQ(Count(run, {0, 0.65f, 1, 1}, GhostGreen), 0) << "and nothing else of its colour";
}

// A level of two segments: the runner reaches the finish within seconds and the finish
// panel opens over the track.
TEST_F(WindowTest, TheFinishPanelOpensOverTheTrack) {
    TempDir assets;
    for (const char* name : {"levels.json", "bodies.json"})
        std::filesystem::copy_file(std::string(SQUASH_ASSETS_DIR) + "/" + name, assets / name);
    Json levels = Json::parse(TestSupport::ReadFile(assets / "levels.json"));
    levels["Levels"][0]["lengthGround"] = 2;
    TestSupport::WriteFile(assets / "levels.json", levels.dump());
    std::vector<std::string> args{"--assets",   assets.path(), "--seed", "3",
                                  "--autoplay", "--input",     Script()};
    auto at = [&](const char* frames, const char* name, const std::string& data) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--frames", frames});
        return Screenshot(a, name, data);
    };
    Json running = at("300", "finish-before", scratch_ / "before");
    Json finished = at("600", "finish", scratch_ / "after");
    EXPECT_EQ(running["outcome"], "running");
    EXPECT_EQ(finished["outcome"], "finish");
    EXPECT_EQ(finished["panels"]["Star2"], true) << "the third star of the reward is shown";
    Picture before = Load(Shot("finish-before")), after = Load(Shot("finish"));
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    // The window fills the lower part of the screen; the cheering character shows above it.
    const Area panel{0.15f, 0.66f, 0.85f, 0.95f};
    EXPECT_GT(MeanDifference(before, after, panel), 40) << "the panel covers the track";
    EXPECT_LT(CommonestShare(after, panel), 0.9) << "the panel holds text, stars and a button";
}

// The same drag, fed as mouse-like pointer events, shapes the character in the window
// exactly as headless: the window passes the pointer through in the same pixels and steps
// the same frames.
TEST_F(WindowTest, ADragInTheWindowShapesTheCharacterAsHeadless) {
    std::string drag = "{\"frame\": 20, \"pointer\": \"down\", \"x\": 270, \"y\": 300}\n";
    for (int f = 21; f <= 40; ++f)
        drag +=
            "{\"frame\": " + std::to_string(f) +
            ", \"pointer\": \"move\", \"x\": 270, \"y\": " + std::to_string(300 + (f - 20) * 12) +
            "}\n";
    drag += "{\"frame\": 41, \"pointer\": \"up\", \"x\": 270, \"y\": 540}\n";
    std::vector<std::string> args{"--seed", "5", "--input", Script(drag), "--frames", "60"};
    Json window = Run(args, scratch_ / "window");
    args.insert(args.end(), {"--headless", "--screen", "540x960"});
    Json headless = Run(args, scratch_ / "headless");
    EXPECT_NE(window["sizeY"], 1.0) << "the drag reshaped the character";
    EXPECT_EQ(window["sizeY"], headless["sizeY"]);
    EXPECT_EQ(window["sizeZ"], headless["sizeZ"]);
    EXPECT_EQ(window["position"], headless["position"]);
    EXPECT_EQ(window["frames"], 60);
}

// The shop's tiles, each page with all its bodies owned: six pictures, no two alike, in
// the six cells of the grid.
// A window steps the real time of each frame, however fast the machine draws. Its recording
// keeps those deltas with the seed and the screen, so the file alone replays the run headless
// to the same summary (all but what only a window has: frame times, the sound device).
TEST_F(WindowTest, ARecordedWindowRunReplaysHeadlessFromTheFileAlone) {
    const std::string rec = scratch_ / "window.jsonl";
    auto window = TestSupport::RunGame({"--seed", "3", "--autoplay", "--frames", "120", "--record",
                                        rec, "--summary", "--data-dir", scratch_ / "window"},
                                       scratch_);
    ASSERT_EQ(window.code, 0) << window.err;
    auto replay = TestSupport::RunGame(
        {"--headless", "--input", rec, "--summary", "--data-dir", scratch_ / "replay"}, scratch_);
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.err, "") << "nothing on the command line overrides the recording";
    Json w = Json::parse(window.out), r = Json::parse(replay.out);
    for (const char* device : {"perf", "vibrationsCounted", "soundsMixed"})
        w.erase(device);
    EXPECT_EQ(r, w);
    EXPECT_EQ(r["frames"], 120);
    const std::string text = TestSupport::ReadFile(rec);
    EXPECT_NE(text.find("\"dt\":"), text.rfind("\"dt\":")) << "the window's own deltas";
}

TEST_F(WindowTest, EachShopPageShowsSixDifferentBodies) {
    const std::string data = scratch_ / "owner";
    std::filesystem::create_directories(data);
    {
        auto opened = Engine::SqliteSettingsStore::Open(data + "/settings.db");
        ASSERT_TRUE(opened.store) << opened.error;
        opened.store->SetString(Project::Base::StoreKey::kListBody,
                                "body1,body2,body3,body4,body5,body6,candy,donut,jelly,cupcake,"
                                "gumball,cookie,rocket,comet,planet,ufo,asteroid,robot");
        opened.store->SetString(Project::Base::StoreKey::kBody, "body1");
    }
    // The next-page button goes to the next lower page: page 0, then 2, then 1.
    const char* pages[][2] = {{"shop-page1", ""},
                              {"shop-page3", "{\"frame\": 40, \"tap\": \"BtnNextPage\"}\n"},
                              {"shop-page2", "{\"frame\": 40, \"tap\": \"BtnPrevPage\"}\n"}};
    for (const auto& [name, more] : pages) {
        SCOPED_TRACE(name);
        std::string path = scratch_ / "shop.txt";
        TestSupport::WriteFile(path, std::string("{\"frame\": 3, \"tap\": \"BtnShop\"}\n") + more);
        Screenshot({"--input", path, "--frames", "90"}, name, data);
        Picture shot = Load(Shot(name));
        ASSERT_EQ(shot.width, 540);
        // The grid: three columns of tiles 130 pixels apart from x = 140, rows at y = 545
        // and 675 (the window is 540 x 960 on a 1080 x 1920 layout).
        std::vector<std::vector<Rgb>> tiles;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                std::vector<Rgb> cell;
                const int cx = 140 + col * 130, cy = 545 + row * 130;
                for (int y = cy - 40; y < cy + 40; y += 4)
                    for (int x = cx - 40; x < cx + 40; x += 4)
                        cell.push_back(shot.at(x, y));
                tiles.push_back(cell);
            }
        for (size_t i = 0; i < tiles.size(); ++i) {
            int coloured = 0;
            for (Rgb c : tiles[i])
                if (std::min({c.r, c.g, c.b}) < 190) ++coloured;
            EXPECT_GT(coloured, 40) << "tile " << i << " shows a body, not a bare tile";
            for (size_t j = 0; j < i; ++j) {
                double diff = 0;
                for (size_t k = 0; k < tiles[i].size(); ++k)
                    diff += std::abs(tiles[i][k].r - tiles[j][k].r) +
                            std::abs(tiles[i][k].g - tiles[j][k].g) +
                            std::abs(tiles[i][k].b - tiles[j][k].b);
                EXPECT_GT(diff / (3.0 * tiles[i].size()), 12) << "tiles " << j << " and " << i;
            }
        }
    }
}

// A paused game shows the same frame frame after frame: everything that moves in the
// world (the clouds, the gems, the character) follows game time.
TEST_F(WindowTest, APausedGameShowsTheSameFrame) {
    std::string pause = "{\"frame\": 200, \"tap\": \"BtnPause\"}\n";
    std::vector<std::string> args{"--seed", "3", "--input", Script(pause)};
    auto at = [&](const char* frames, const char* name) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--frames", frames});
        return Screenshot(a, name, scratch_ / name);
    };
    Json first = at("280", "paused-a");
    Json later = at("330", "paused-b");
    EXPECT_EQ(first["paused"], true);
    EXPECT_EQ(later["paused"], true);
    Picture a = Load(Shot("paused-a")), b = Load(Shot("paused-b"));
    ASSERT_EQ(a.width, b.width);
    EXPECT_EQ(MeanDifference(a, b, kWhole), 0);
}

}  // namespace
