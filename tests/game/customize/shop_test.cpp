// Tests of the customization shop in the game scene, over a small catalogue of three pages
// (four bodies, four bodies, none): the first start, the price and the wallet rules, the
// page buttons, the roulette's walk and its winner, equipping and the tile colours, the
// rules for purchases that the roulette could not serve, taps through the menu, and what
// survives a scene reload and a new process on a real store file.
#include "game/customize/player_customize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/random.h"
#include "engine/runner.h"
#include "engine/store_sqlite.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/scene/body_model.h"
#include "game/scene/game_scene.h"
#include "game/scoring/gem.h"
#include "game/ui/control_ui_panel.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process.h"

namespace {

using namespace Engine;
using Project::Customize::PlayerCustomize;
using Project::Data::BodyCatalogue;
using Project::Player::PlayerBehavior;
using Project::SceneData::GameData;
using Project::Scoring::Gem;
using Project::Ui::ControlUIPanel;

constexpr float kFrame = 1.0f / 60;
constexpr Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
constexpr Color kWhite{1, 1, 1, 1};
// Repeats the outer color of body1 in the catalogue below; the two have to change together,
// because the tests expect the figure to take this tint when body1 is worn.
constexpr Color kBody1Tint{0.2f, 0.4f, 0.6f, 1};

// body1 is a box, unlike the scene's built-in first body (a capsule), so a test can tell
// whether the shop equipped it. "body10" holds "body1" for the substring marking.
const char* const kCatalogue = R"({"groups": [
  {"groupname": "Classic", "price": 50, "body": [
    {"bodyname": "body1", "image": "icon_body1",
     "body": {"shape": "Box", "size": [1.5, 1.6, 2.2], "color": [0.2, 0.4, 0.6, 1]},
     "color": [0.2, 0.4, 0.6, 1]},
    {"bodyname": "body10", "image": "icon_body10",
     "body": {"shape": "Sphere", "size": [2, 2, 2], "color": [1, 0, 0, 1]},
     "color": [1, 0, 0, 1]},
    {"bodyname": "body2", "image": "icon_body2",
     "body": {"shape": "Cylinder", "size": [1.7, 1.7, 2.4], "color": [0, 1, 0, 1]},
     "color": [0, 0.9, 0.1, 1]},
    {"bodyname": "body3", "image": "icon_body3",
     "body": {"shape": "Capsule", "size": [1, 1, 1], "color": [0, 0, 1, 1]},
     "color": [0, 0, 1, 1]}]},
  {"groupname": "Fruits", "price": 80, "body": [
    {"bodyname": "apple", "image": "icon_apple",
     "body": {"shape": "Sphere", "size": [2.1, 2.1, 2.1], "color": [1, 0.1, 0.1, 1]},
     "color": [1, 0.1, 0.1, 1]},
    {"bodyname": "pear", "image": "icon_pear",
     "body": {"shape": "Capsule", "size": [1.8, 1.8, 2.3], "color": [0.7, 0.9, 0.2, 1]},
     "color": [0.7, 0.9, 0.2, 1]},
    {"bodyname": "plum", "image": "icon_plum",
     "body": {"shape": "Sphere", "size": [1.6, 1.6, 1.6], "color": [0.5, 0.1, 0.6, 1]},
     "color": [0.5, 0.1, 0.6, 1]},
    {"bodyname": "kiwi", "image": "icon_kiwi",
     "body": {"shape": "Sphere", "size": [1.4, 1.4, 1.4], "color": [0.5, 0.4, 0.2, 1]},
     "color": [0.5, 0.4, 0.2, 1]}]},
  {"groupname": "Soon", "price": 200, "body": []}
]})";

BodyCatalogue TestCatalogue() {
    // A catalogue that the loader refuses ends the test with the loader's own message, so a slip
    // in the JSON above shows up as that and not as a puzzling shop failure.
    auto loaded = Project::SceneData::LoadBodies(kCatalogue, "test bodies");
    if (!loaded.bodies) throw std::runtime_error(loaded.error);
    return std::move(*loaded.bodies);
}

// A seed whose first draw from [5, 13) is `length`: reseeding right before a purchase fixes
// the roulette's length.
uint64_t SeedForLength(int length) {
    // Tries seeds from 1 upwards, so one length gives the same seed on every call. The loop has no
    // upper bound: a length outside 5 to 12 is not in the drawn range and would keep it running
    // for good.
    for (uint64_t seed = 1;; ++seed) {
        Random r(seed);
        if (r.Range(5, 13) == length) return seed;
    }
}

// The game scene over a store that the test owns (in memory or a real file).
class Game {
  public:
    // The runner is built in the body, not in the initialiser list, because the scenes are made
    // from data_, which has to hold its levels and bodies first. The store belongs to the caller
    // and has to outlive this object. Nothing is loaded yet, so a test can still change the store
    // before Start.
    explicit Game(SettingsStore& store) : runtime_(store, assets_) {
        data_.levels = TestSupport::OneLevel();
        data_.bodies = TestCatalogue();
        runner_ = std::make_unique<Runner>(runtime_, Project::SceneData::Scenes(data_));
    }

    /// Loads the scene and runs its first frame: the start hooks, then the old body models go.
    void Start() {
        runner_->Load(Project::SceneData::kGameScene);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runner_->Frame(kFrame);
    }
    /// Reloads the scene the way the game does (a request carried out at the end of a frame),
    /// then runs the new scene's first frame.
    void Reload() {
        runtime_.LoadScene(Project::SceneData::kGameScene);
        Frames(2);
    }

    Runtime& runtime() { return runtime_; }
    SettingsStore& store() { return runtime_.store(); }
    // Looks the instance up on each call instead of keeping a pointer, since a scene reload builds
    // the shop anew. It is usable only once Start has loaded the scene.
    PlayerCustomize& shop() { return *PlayerCustomize::instance(); }
    Node& node(const char* name) {
        // A missing node throws with its name, so a renamed node fails the test with a clear
        // message instead of a null access.
        Node* n = runner_->scene().Find(name);
        if (!n) throw std::runtime_error(std::string("no node ") + name);
        return *n;
    }
    Node& tiles() { return node("ShopTiles"); }
    // Gives null for a body that is not on the open page. The helper owned() allows for that;
    // tileColor() and equip() use the result directly, so the right page has to be open before
    // they are called.
    Node* tile(const std::string& name) { return tiles().FindChild(name); }
    std::vector<std::string> tileNames() {
        std::vector<std::string> names;
        for (Node* t : tiles().children())
            names.push_back(t->name());
        return names;
    }
    // Reads ownership from the tile's shape: child 0 is the highlight, which locked tiles have
    // too, and child 1 is the equip button, which only owned tiles have. A body on another page
    // counts as not owned here, so open its page first.
    bool owned(const std::string& name) {
        Node* t = tile(name);
        return t && t->childCount() >= 2;
    }
    Color tileColor(const std::string& name) { return tile(name)->Get<Image>()->color; }
    std::vector<std::string> highlighted() {
        std::vector<std::string> names;
        // The roulette shows its current tile by switching on child 0 of that tile, so the names
        // returned are the tiles lit at this moment, in tile order.
        for (Node* t : tiles().children())
            if (t->child(0).activeSelf()) names.push_back(t->name());
        return names;
    }
    std::vector<bool> dots() {
        std::vector<bool> on;
        for (Node* d : node("ShopDots").children())
            on.push_back(d->child(0).activeSelf());
        return on;
    }
    Button& button(const char* name) { return *node(name).Get<Button>(); }
    bool buyable() { return button("BtnBuy").interactable; }
    std::string buyText() { return node("BtnBuyText").Get<Label>()->text; }
    std::string title() { return node("ShopTitle").Get<Label>()->text; }
    // This is the live wallet of the scene, kept apart from the number stored under kGem. A
    // purchase depends on both, so the tests check and set them separately.
    int wallet() { return Gem::instance()->Length(); }
    std::string listbody() { return store().GetString(Project::Base::StoreKey::kListBody); }
    /// The equip button of an owned tile.
    Button& equip(const std::string& name) { return *tile(name)->child(1).Get<Button>(); }
    /// The body model the character wears (child 0 of its body node).
    const MeshRenderer& wornModel() {
        // Child 0 is the new model only after a frame has run, because the old model stays in the
        // tree until then. Run a frame after an equip before calling this.
        return *PlayerBehavior::instance()->body->child(0).GetInChildren<MeshRenderer>();
    }
    Color figureTint() {
        return PlayerBehavior::instance()
            ->node()
            .child(1)
            .Get<SkinnedMeshRenderer>()
            ->MaterialInstance(0)
            ->color;
    }
    std::vector<std::string> indexLines() {
        // The log keeps growing from the scene's start, so tests that compare the lines exactly
        // clear it before the purchase. The rfind call with position 0 matches only at the start
        // of a line.
        std::vector<std::string> lines;
        for (const std::string& line : runtime_.log.Lines())
            if (line.rfind("new index ", 0) == 0) lines.push_back(line);
        return lines;
    }

    /// Presses buy with the roulette's length fixed at `length`.
    void Buy(int length) {
        // The seed has to be set directly before the click, because any other draw in between
        // would take the fixed value. The length also fixes the winner, at (length - 1) mod the
        // number of locked bodies on the page: length 5 with three locked gives 4 mod 3 = 1, the
        // second of them.
        runtime_.random.Seed(SeedForLength(length));
        button("BtnBuy").Click();
    }
    /// Runs frames until the roulette has ended; each frame `watch` may look at the scene.
    void FinishRoulette(const std::function<void()>& watch = {}) {
        // Returns at once when no roulette runs, so it can also follow a refused purchase. The
        // limit of 2000 frames, about 33 seconds of game time, turns a roulette that hangs into a
        // failure. The watcher also runs after the frame that ends the roulette, when the page is
        // already rebuilt, so it has to cope with no tile being lit.
        for (int i = 0; i < 2000 && shop().rolling(); ++i) {
            Frames(1);
            if (watch) watch();
        }
        // A fatal assertion leaves only this helper, not the test that called it, so the checks
        // after the call still run and may fail as well.
        ASSERT_FALSE(shop().rolling()) << "the roulette never ended";
    }
    /// A finger's tap on the centre of `target`: down in one frame, up in the next. A finger
    /// that follows lifts where the target is then (it may have moved with a growing panel).
    void Tap(Node& target, bool follow = false) {
        // The centre is taken before the press, and a still finger lifts at that same point even
        // if the target has moved by then. The target is used again after the first frame, so it
        // has to survive that frame.
        std::optional<Vec2> at = ScreenCentre(target);
        ASSERT_TRUE(at.has_value()) << target.name() << " is not on screen";
        runner_->Frame(kFrame, [&](Input& in) { in.PointerDown(*at); });
        if (follow) at = ScreenCentre(target);
        ASSERT_TRUE(at.has_value()) << target.name() << " left the screen";
        runner_->Frame(kFrame, [&](Input& in) { in.PointerUp(*at); });
    }
    void Tap(const char* name, bool follow = false) { Tap(node(name), follow); }
    /// Runs frames until `done` holds (at most `limit`).
    bool FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all. It is evaluated once more for the result and should therefore only look at the
        // scene, not change it.
        for (int i = 0; i < limit && !done(); ++i)
            Frames(1);
        return done();
    }

  private:
    // Members are built in this order and destroyed in reverse: the runtime is given the assets
    // and the runner is given the runtime, so the runner has to go first and the assets last.
    EmbeddedAssets assets_{nullptr};
    GameData data_;
    Runtime runtime_;
    std::unique_ptr<Runner> runner_;
};

// A game over an in-memory store that `setup` fills before the scene loads.
struct MemoryGame {
    // The game member is already built when this body runs, but its scene is not loaded; filling
    // the store between the two is what lets the start hooks see the prepared values.
    explicit MemoryGame(const std::function<void(SettingsStore&)>& setup = {}) {
        if (setup) setup(store);
        game.Start();
    }
    // The store has to stay declared before the game, whose initialiser uses it; this order also
    // destroys the game first.
    MemorySettingsStore store;
    Game game{store};
};

// Prepares a returning player. A negative gems value leaves the wallet key out of the store
// altogether, which is not the same as storing 0, because a purchase is refused when the key is
// missing.
std::function<void(SettingsStore&)> Owning(const std::string& listbody, int gems = -1,
                                           const std::string& body = "body1") {
    // Captures by value, so the returned function carries its own copies of the strings and does
    // not depend on the caller's arguments.
    return [=](SettingsStore& s) {
        s.SetString(Project::Base::StoreKey::kListBody, listbody);
        s.SetString(Project::Base::StoreKey::kBody, body);
        if (gems >= 0) s.SetInt(Project::Base::StoreKey::kGem, gems);
    };
}

// Stores gems only, so the player still counts as new and the start adds body1 as the owned and
// worn body.
std::function<void(SettingsStore&)> Wallet(int gems) {
    return [=](SettingsStore& s) { s.SetInt(Project::Base::StoreKey::kGem, gems); };
}

// --- Start ------------------------------------------------------------------------------

TEST(ShopStart, ANewPlayerOwnsAndWearsTheStartingBody) {
    MemoryGame m;
    Game& g = m.game;
    EXPECT_EQ(m.store.GetString(Project::Base::StoreKey::kListBody), "body1");
    EXPECT_EQ(m.store.GetString(Project::Base::StoreKey::kBody), "body1");

    EXPECT_EQ(g.tileNames(), (std::vector<std::string>{"body1", "body10", "body2", "body3"}));
    ASSERT_TRUE(g.owned("body1")) << "its tile shows the equip button";
    EXPECT_EQ(g.tile("body1")->child(1).Get<Image>()->sprite, "icon_body1");
    EXPECT_EQ(g.tile("body1")->Get<Image>()->sprite, "tile_owned");
    EXPECT_EQ(g.tileColor("body1"), kYellow);
    for (const char* locked : {"body10", "body2", "body3"}) {
        SCOPED_TRACE(locked);
        // The one child is the highlight; the equip button is missing while the body is locked.
        EXPECT_EQ(g.tile(locked)->childCount(), 1);
        EXPECT_EQ(g.tile(locked)->Get<Image>()->sprite, "tile_locked");
    }
    EXPECT_TRUE(g.highlighted().empty());

    EXPECT_EQ(g.wornModel().shape, MeshShape::Box);
    EXPECT_EQ(g.wornModel().meshSize, Vec3(1.5f, 1.6f, 2.2f));
    EXPECT_EQ(PlayerBehavior::instance()->body->childCount(), 1) << "the old model is gone";
    EXPECT_EQ(g.figureTint(), kBody1Tint);

    EXPECT_EQ(g.title(), "Classic");
    // The page price of 50 times one owned name.
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>50");
    // The button is on although this player has no gems: its state follows the locked bodies of
    // the page, and the wallet is checked only when a purchase is tried.
    EXPECT_TRUE(g.buyable());
    EXPECT_EQ(g.dots(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(g.node("PanelShop").activeSelf()) << "the shop starts closed";
}

TEST(ShopStart, EquipsTheStoredBodyFromTheFirstPageThatHoldsIt) {
    MemoryGame returning(Owning("body1,apple", 0, "apple"));
    EXPECT_EQ(returning.game.wornModel().shape, MeshShape::Sphere);
    EXPECT_EQ(returning.game.wornModel().meshSize, Vec3(2.1f));
    EXPECT_EQ(returning.game.title(), "Classic") << "the start always opens the first page";
    // The apple is worn but sits on another page, and no tile of the open page holds its name, so
    // none may be yellow, not even the starting body.
    EXPECT_EQ(returning.game.tileColor("body1"), kWhite);

    MemoryGame unknown(Owning("body1", 0, "ghost"));
    EXPECT_EQ(unknown.game.wornModel().shape, MeshShape::Capsule) << "keeps the scene's body";
    EXPECT_EQ(unknown.store.GetString(Project::Base::StoreKey::kBody), "ghost")
        << "and the stored name";

    // An owned list without a worn body: the start fills in the missing name and must leave the
    // existing list as it is, or bought bodies would be lost.
    MemoryGame noBody(
        [](SettingsStore& s) { s.SetString(Project::Base::StoreKey::kListBody, "body1,body2"); });
    EXPECT_EQ(noBody.store.GetString(Project::Base::StoreKey::kBody), "body1");
    EXPECT_EQ(noBody.store.GetString(Project::Base::StoreKey::kListBody), "body1,body2");
    EXPECT_TRUE(noBody.game.owned("body2"));
}

// --- Price and wallet ------------------------------------------------------------------------

TEST(ShopPrice, IsThePagePriceTimesTheOwnedNames) {
    MemoryGame m(Wallet(1000));
    Game& g = m.game;
    // The count of owned names runs over the whole list, whatever page they belong to: 50 x 1
    // here, 50 x 2 after the first win, then 80 x 2 and 80 x 3 on the other page.
    EXPECT_EQ(g.shop().currentPrice, 50);
    // Three bodies are locked, so length 5 stops on index 4 mod 3 = 1, which is body2.
    g.Buy(5);
    EXPECT_EQ(g.wallet(), 950);
    EXPECT_EQ(m.store.GetInt(Project::Base::StoreKey::kGem), 950) << "stored at the purchase";
    // The label and the stored amount are checked before the roulette has run: the price is taken
    // at the press, not at the win.
    EXPECT_EQ(g.node("GemText").Get<Label>()->text, "950");
    g.FinishRoulette();
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>100");

    g.button("BtnPrevPage").Click();
    EXPECT_EQ(g.title(), "Fruits");
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>160") << "twice the other page's price";
    g.Buy(5);  // four candidates: the walk stops on the first, (5 - 1) mod 4
    // The second price comes off the reduced wallet: 950 - 160 = 790.
    EXPECT_EQ(g.wallet(), 790);
    g.FinishRoulette();
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>240");
    EXPECT_EQ(g.listbody(), "body1,body2,apple") << "in the order of acquisition";
    EXPECT_TRUE(g.owned("apple"));
    EXPECT_FALSE(g.owned("pear"));
}

TEST(ShopPrice, EveryFieldOfTheOwnedListCounts) {
    // Three fields, one of them empty and one naming no body of the catalogue, still make the
    // price 50 x 3 = 150.
    MemoryGame m(Owning("body1,,x", 0));
    EXPECT_EQ(m.game.buyText(), "<sprite=gem><br>150");
}

TEST(ShopBuy, NeedsTheStoredWalletAndStrictlyMoreGemsThanThePrice) {
    struct Case {
        const char* what;
        // An empty value means that the wallet key is never written, which is a different case
        // from a stored zero.
        std::optional<int> stored;
        int wallet;
        bool buys;
    };
    const std::vector<Case> cases = {
        {"a wallet equal to the price", 50, 50, false},
        {"one gem more", 51, 51, true},
        {"less than the price", 10, 10, false},
        {"no stored wallet, however full", std::nullopt, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryGame m([&](SettingsStore& s) {
            if (c.stored) s.SetInt(Project::Base::StoreKey::kGem, *c.stored);
        });
        Game& g = m.game;
        // Sets the live wallet apart from the stored one, so the last case can have 1000 gems in
        // the scene and still nothing in the store.
        Gem::instance()->Length(c.wallet);
        g.Buy(5);
        EXPECT_EQ(g.shop().rolling(), c.buys);
        // After a refusal the button stays on, so the player can try again once there are enough
        // gems.
        EXPECT_EQ(g.buyable(), !c.buys);
        EXPECT_EQ(g.wallet(), c.buys ? c.wallet - 50 : c.wallet);
        // A refused purchase must not create the wallet key, or the next press would find a stored
        // wallet that was not there before.
        EXPECT_EQ(m.store.HasKey(Project::Base::StoreKey::kGem), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(m.store.GetInt(Project::Base::StoreKey::kGem),
                      c.buys ? *c.stored - 50 : *c.stored);
        }
        g.FinishRoulette();
        EXPECT_EQ(g.listbody(), c.buys ? "body1,body2" : "body1");
        // The log was not cleared here, so this also shows that starting the scene writes no index
        // line by itself.
        EXPECT_EQ(!g.indexLines().empty(), c.buys);
    }
}

// --- Pages ----------------------------------------------------------------------------------

TEST(ShopPages, NextGoesDownAndPreviousGoesUpWithWrap) {
    MemoryGame m;
    Game& g = m.game;
    struct Step {
        const char* button;
        int page;
        const char* title;
    };
    // The buttons run against the page numbers: next goes from 0 to 2, 1 and back to 0, and
    // previous goes from 0 to 1, 2 and back to 0. Both wraps are covered, and the empty page is
    // entered from either side.
    const std::vector<Step> steps = {
        {"BtnNextPage", 2, "Soon"},   {"BtnNextPage", 1, "Fruits"}, {"BtnNextPage", 0, "Classic"},
        {"BtnPrevPage", 1, "Fruits"}, {"BtnPrevPage", 2, "Soon"},   {"BtnPrevPage", 0, "Classic"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to page " + std::to_string(s.page));
        g.button(s.button).Click();
        EXPECT_EQ(g.shop().currentOpenGroup, s.page);
        EXPECT_EQ(g.title(), s.title);
        std::vector<bool> dots(3, false);
        dots[static_cast<std::size_t>(s.page)] = true;
        EXPECT_EQ(g.dots(), dots);
        // Counted straight after the click, before a frame runs, so tiles of the page just left
        // must already be out of the tree.
        EXPECT_EQ(g.tiles().childCount(), s.page == 2 ? 0 : 4) << "only the open page's tiles";
        g.Frames(1);
    }
    EXPECT_EQ(g.tileNames(), (std::vector<std::string>{"body1", "body10", "body2", "body3"}));
}

TEST(ShopPages, AFullyOwnedOrEmptyPageOpensWithBuyOffAndRefusesToSell) {
    // With 10000 gems every price here is within reach, so a refusal can only come from the page
    // having nothing left to sell.
    MemoryGame m(Owning("body1,apple,pear,plum,kiwi", 10000));
    Game& g = m.game;
    EXPECT_TRUE(g.buyable());
    for (const char* page : {"Fruits", "Soon"}) {
        SCOPED_TRACE(page);
        g.button("BtnPrevPage").Click();
        ASSERT_EQ(g.title(), page);
        EXPECT_FALSE(g.buyable());
        // Calling the handler directly goes past the disabled button and shows that the handler
        // has its own guard; without it a player would pay with no body to win.
        g.shop().OnButtonBuy();  // a press that reaches the handler all the same
        EXPECT_FALSE(g.shop().rolling());
        EXPECT_EQ(g.wallet(), 10000) << "no gem is taken";
        EXPECT_EQ(m.store.GetInt(Project::Base::StoreKey::kGem), 10000);
    }
    // The empty page costs 200, times five owned names.
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>1000") << "the price is still shown";
    g.button("BtnPrevPage").Click();
    EXPECT_EQ(g.title(), "Classic");
    EXPECT_TRUE(g.buyable());
}

// --- Roulette -------------------------------------------------------------------------------

TEST(ShopRoulette, WalksTheLockedTilesInOrderAndWinsAtLengthMinusOne) {
    MemoryGame m(Wallet(1000));
    Game& g = m.game;
    g.runtime().log.Clear();
    g.Buy(5);
    EXPECT_TRUE(g.highlighted().empty()) << "the first step waits half a second";
    std::vector<std::string> walk;
    std::vector<int> framesShown;
    // Records the walk from what the tiles show. A name is added only when the lit tile changes,
    // so a highlight that stands for many frames gives one entry and framesShown counts its
    // frames.
    g.FinishRoulette([&] {
        std::vector<std::string> now = g.highlighted();
        ASSERT_LE(now.size(), 1u);
        // Frames without a highlight are skipped, among them those before the first step and the
        // last one, where the page is rebuilt and buying is allowed again.
        if (now.empty()) return;
        if (walk.empty() || walk.back() != now[0]) {
            walk.push_back(now[0]);
            framesShown.push_back(0);
        }
        ++framesShown.back();
        EXPECT_FALSE(g.buyable()) << "no second purchase while it runs";
        EXPECT_TRUE(g.button("BtnNextPage").interactable);
    });
    // Five steps over three locked tiles take the indexes 0, 1, 2, 0, 1; the tile of the last step
    // is the one that is won.
    EXPECT_EQ(walk, (std::vector<std::string>{"body10", "body2", "body3", "body10", "body2"}));
    EXPECT_EQ(g.indexLines(), (std::vector<std::string>{"new index 2", "new index 0"}));
    EXPECT_EQ(framesShown.back(), 1) << "the last highlight stands for one frame";
    EXPECT_EQ(g.listbody(), "body1,body2");
    EXPECT_TRUE(g.owned("body2"));
    EXPECT_EQ(g.tile("body2")->child(1).Get<Image>()->sprite, "icon_body2");
    EXPECT_TRUE(g.highlighted().empty()) << "the rebuilt page shows no highlight";
    // Body1 is still worn, but its tile is white: the rebuild makes plain tiles, and only an equip
    // colours them.
    EXPECT_EQ(g.tileColor("body1"), kWhite) << "the rebuilt tiles wait for the next equip";
    EXPECT_TRUE(g.buyable()) << "two bodies are still locked";
    // This key holds a paid roulette that has not delivered yet. It has to be gone after the win,
    // or the next start would find a purchase still to be settled.
    EXPECT_FALSE(m.store.HasKey(Project::Base::StoreKey::kBodyRoulette));
}

// The end of a roulette makes the buy button usable only while the page still has a locked
// body; with one candidate every step logs index 0.
TEST(ShopRoulette, UnlockingThePagesLastBodyLeavesBuyOffAndRefusesTheNextPurchase) {
    MemoryGame m(Owning("body1,body10,body2", 1000));
    Game& g = m.game;
    g.runtime().log.Clear();
    // Three names are owned, so the price is 50 x 3, which leaves 1000 - 150 = 850 for the checks
    // below.
    EXPECT_EQ(g.shop().currentPrice, 150);
    g.Buy(5);
    g.FinishRoulette();
    EXPECT_EQ(g.indexLines(), std::vector<std::string>(5, "new index 0"));
    EXPECT_EQ(g.listbody(), "body1,body10,body2,body3");
    EXPECT_FALSE(g.buyable());
    // Goes to the handler directly, since the button is off; the wallet must stay at 850.
    g.shop().OnButtonBuy();
    EXPECT_FALSE(g.shop().rolling());
    EXPECT_EQ(g.wallet(), 850) << "the first purchase only";
    EXPECT_EQ(m.store.GetInt(Project::Base::StoreKey::kGem), 850);
}

TEST(ShopRoulette, OpeningAnotherPageMidwayStillOwnsTheWonBody) {
    // Away and back: the walk goes on while the page is away and shows again on its return.
    {
        MemoryGame m(Wallet(1000));
        Game& g = m.game;
        g.runtime().log.Clear();
        g.Buy(5);
        ASSERT_TRUE(g.FramesUntil([&] { return !g.highlighted().empty(); }));
        EXPECT_EQ(g.highlighted(), std::vector<std::string>{"body10"});
        g.button("BtnPrevPage").Click();
        EXPECT_EQ(g.title(), "Fruits");
        EXPECT_FALSE(g.buyable()) << "no second roulette, even on a page with locked bodies";
        // With the tiles of the first page gone, the log is the only sign of how far the walk has
        // come, so its first line serves as the clock for going back.
        ASSERT_TRUE(g.FramesUntil([&] { return g.indexLines().size() == 1; }));
        EXPECT_TRUE(g.highlighted().empty()) << "nothing lights up on the other page";
        g.button("BtnNextPage").Click();
        EXPECT_EQ(g.title(), "Classic");
        std::vector<std::string> walk;
        g.FinishRoulette([&] {
            std::vector<std::string> now = g.highlighted();
            if (!now.empty() && (walk.empty() || walk.back() != now[0])) walk.push_back(now[0]);
        });
        // Only the last two of the five steps are left to see, and the walk goes on from its place
        // instead of starting again.
        EXPECT_EQ(walk, (std::vector<std::string>{"body10", "body2"}));
        EXPECT_EQ(g.listbody(), "body1,body2");
        EXPECT_EQ(g.wallet(), 950);
        EXPECT_TRUE(g.owned("body2"));
        EXPECT_TRUE(g.buyable());
    }
    // Away to the end: the won body is owned and the page open at the end is rebuilt.
    {
        MemoryGame m(Wallet(1000));
        Game& g = m.game;
        g.Buy(5);
        // Three frames are far less than the half second before the first step, so the page is
        // left before any tile has lit up.
        g.Frames(3);
        g.button("BtnPrevPage").Click();
        g.FinishRoulette();
        EXPECT_EQ(g.listbody(), "body1,body2");
        EXPECT_EQ(g.title(), "Fruits");
        // The rebuilt page shows the new price at once: 80 times two owned names, although the won
        // body is on the other page.
        EXPECT_EQ(g.buyText(), "<sprite=gem><br>160");
        EXPECT_TRUE(g.buyable());
        EXPECT_TRUE(g.highlighted().empty());
        g.button("BtnNextPage").Click();
        EXPECT_TRUE(g.owned("body2"));
        EXPECT_EQ(g.wallet(), 950);
    }
}

// --- Equipping ------------------------------------------------------------------------------

TEST(ShopEquip, MarksEveryTileWhoseNameHoldsTheEquippedName) {
    MemoryGame m(Owning("body1,body10,body2"));
    Game& g = m.game;
    struct Step {
        const char* equip;
        std::vector<std::string> yellow;
    };
    const std::vector<Step> steps = {
        {nullptr, {"body1", "body10"}},  // the start: "body10" holds "body1"
        {"body2", {"body2"}},
        {"body10", {"body10"}},
        {"body1", {"body1", "body10"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.equip ? s.equip : "start");
        if (s.equip) {
            g.equip(s.equip).Click();
            EXPECT_EQ(m.store.GetString(Project::Base::StoreKey::kBody), s.equip);
            // This frame removes the old model, so that child 0 is the newly equipped one.
            g.Frames(1);
            EXPECT_EQ(PlayerBehavior::instance()->body->child(0).name(), s.equip) << "worn";
        }
        for (const std::string& name : g.tileNames()) {
            const bool marked = std::find(s.yellow.begin(), s.yellow.end(), name) != s.yellow.end();
            EXPECT_EQ(g.tileColor(name), marked ? kYellow : kWhite) << name;
        }
    }
    EXPECT_EQ(g.figureTint(), kBody1Tint);

    // Next and previous lead away and back to the same page, which rebuilds its tiles. Two of them
    // were yellow before, since body1 was equipped last.
    g.button("BtnNextPage").Click();
    g.button("BtnPrevPage").Click();
    for (const std::string& name : g.tileNames())
        EXPECT_EQ(g.tileColor(name), kWhite) << name << ": a page load does not colour tiles";
}

TEST(ShopTaps, TheMenuButtonOpensTheShopAndItsButtonsTakeTaps) {
    MemoryGame m(Wallet(1000));
    Game& g = m.game;
    ControlUIPanel& panel = *g.node("Shop").Get<ControlUIPanel>();
    g.Tap("BtnShop");
    // The panel needs some frames to open, and a tap before that could miss a button that is still
    // moving.
    ASSERT_TRUE(g.FramesUntil([&] { return panel.isOpen(); }, 200));
    // A real tap does not fix the seed, so the length and the winner are open; the test reads the
    // winner from the owned list further down.
    g.Tap("BtnBuy");
    EXPECT_TRUE(g.shop().rolling());
    EXPECT_EQ(g.wallet(), 950);
    g.Tap("BtnPrevPage");
    EXPECT_EQ(g.title(), "Fruits");
    g.Tap("BtnNextPage");
    EXPECT_EQ(g.title(), "Classic");
    g.FinishRoulette();
    // The list was just the starting body before the purchase, so whatever follows its name and
    // the comma is the won body.
    const std::string won = g.listbody().substr(std::string("body1,").size());
    ASSERT_TRUE(g.owned(won));
    // The tile is looked up after the roulette, because the rebuild replaced the tiles and an
    // earlier pointer would be stale.
    g.Tap(g.tile(won)->child(1));
    EXPECT_EQ(m.store.GetString(Project::Base::StoreKey::kBody), won)
        << "the equip button took the tap";
    g.Tap("BtnShopClose");
    EXPECT_FALSE(panel.isOpen());
}

// A close tapped while the window still grows: a tap that lands closes the shop for good; a
// still finger whose button slid away from under it clicks nothing, and the shop then stands
// open with its close button working. Either way the player gets back to the menu.
TEST(ShopTaps, ACloseTappedWhileTheShopGrowsLeavesItClosedOrClosable) {
    // Six runs, each with a fresh game: the close comes right away, 5 or 10 frames into the
    // growth, once with the finger lifting where it pressed and once where the button has moved
    // to.
    for (int early : {0, 5, 10}) {
        for (bool follow : {false, true}) {
            SCOPED_TRACE("close tapped " + std::to_string(early) + " frames into the opening" +
                         (follow ? ", finger following the button" : ", finger still"));
            MemoryGame m;
            Game& g = m.game;
            ControlUIPanel& panel = *g.node("Shop").Get<ControlUIPanel>();
            g.Tap("BtnShop");
            g.Frames(early);
            g.Tap("BtnShopClose", follow);
            g.Frames(100);
            // The shade tells the two allowed outcomes apart after the panel has settled. If it is
            // still on, the early tap missed, which is accepted only for a still finger, and a
            // second tap has to close the shop.
            if (g.node("ShopShade").activeSelf()) {
                EXPECT_FALSE(follow) << "a tap that lands closes the shop";
                EXPECT_TRUE(panel.isOpen());
                EXPECT_TRUE(g.button("BtnShopClose").interactable);
                g.Tap("BtnShopClose");
                g.Frames(100);
            }
            EXPECT_FALSE(g.node("ShopShade").activeSelf());
            EXPECT_FLOAT_EQ(g.node("PanelShop").localScale().x, 0);
            EXPECT_TRUE(g.button("BtnShop").interactable);
            Node& play = g.node("BtnPlay");
            // The hit test has to return the play button itself, which shows that no part of the
            // closed shop still lies over it and takes its taps.
            EXPECT_EQ(HitTestNode(play.scene(), *ScreenCentre(play)), &play)
                << "the play button takes taps again";
        }
    }
}

// --- Reload and a new process -------------------------------------------------------------

struct FileGame {
    // Opens the store but does not start the game, so a test can put gems in the file before the
    // scene reads them. A store that does not open throws with its message.
    explicit FileGame(const std::string& path) {
        auto opened = SqliteSettingsStore::Open(path);
        if (!opened.store) throw std::runtime_error(opened.error);
        store = std::move(opened.store);
        game = std::make_unique<Game>(*store);
    }
    // Declared before the game so that it is destroyed after it, since the game works on this
    // store by reference.
    std::unique_ptr<SqliteSettingsStore> store;
    std::unique_ptr<Game> game;
};

// What a player finds after a purchase and an equip: the body, its tile and the wallet.
void ExpectBoughtAndEquipped(Game& g, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(g.listbody(), "body1,body2");
    EXPECT_EQ(g.store().GetString(Project::Base::StoreKey::kBody), "body2");
    EXPECT_EQ(g.store().GetInt(Project::Base::StoreKey::kGem), 950);
    EXPECT_EQ(g.title(), "Classic");
    EXPECT_TRUE(g.owned("body1"));
    EXPECT_TRUE(g.owned("body2"));
    EXPECT_FALSE(g.owned("body3"));
    // The yellow tile comes from the start equipping the stored body, not from the earlier click,
    // whose tiles are gone.
    EXPECT_EQ(g.tileColor("body2"), kYellow);
    EXPECT_EQ(g.tileColor("body1"), kWhite);
    EXPECT_EQ(g.wornModel().shape, MeshShape::Cylinder);
    EXPECT_EQ(g.node("GemText").Get<Label>()->text, "950");
    // Two names are owned, so the price is 50 x 2.
    EXPECT_EQ(g.buyText(), "<sprite=gem><br>100");
    EXPECT_TRUE(g.buyable());
}

TEST(ShopStore, PurchasesAndTheEquippedBodySurviveAReloadAndANewProcess) {
    TestSupport::TempDir dir;
    const std::string path = dir / "settings.db";
    {
        // The inner block ends the first game and closes its store before the second opens the
        // same path, which stands in for a process that ends.
        FileGame first(path);
        first.store->SetInt(Project::Base::StoreKey::kGem, 1000);
        Game& g = *first.game;
        g.Start();
        g.Buy(5);
        g.FinishRoulette();
        g.equip("body2").Click();
        g.button("BtnPrevPage").Click();  // the open page is not remembered
        g.Reload();
        ExpectBoughtAndEquipped(g, "after a reload");
        // The message is evaluated only when the check fails, so the error is read only when there
        // is one.
        EXPECT_FALSE(first.store->writeError()) << *first.store->writeError();
    }
    FileGame second(path);
    second.game->Start();
    ExpectBoughtAndEquipped(*second.game, "in a new process");
}

TEST(ShopStore, ARouletteCutShortStillDeliversItsPaidBody) {
    TestSupport::TempDir dir;
    const std::string path = dir / "settings.db";
    {
        FileGame first(path);
        first.store->SetInt(Project::Base::StoreKey::kGem, 1000);
        first.game->Start();
        first.game->Buy(5);
        // Forty frames go past the first wait of half a second but not to the end of the five
        // steps, so the cut falls in the middle of the walk.
        first.game->Frames(40);
        ASSERT_TRUE(first.game->shop().rolling());
        EXPECT_EQ(first.store->GetInt(Project::Base::StoreKey::kGem), 950);
    }  // the process ends in the middle of the roulette
    FileGame second(path);
    second.game->Start();
    Game& g = *second.game;
    // The winner follows from the purchase, not from the walk: length 5 with three locked bodies
    // gives index 1, and the next start adds that body to the list and clears the key.
    EXPECT_EQ(g.listbody(), "body1,body2") << "the body that roulette would have stopped on";
    EXPECT_FALSE(g.store().HasKey(Project::Base::StoreKey::kBodyRoulette));
    EXPECT_TRUE(g.owned("body2"));
    // Delivering the body late must neither charge again nor give the price back.
    EXPECT_EQ(g.wallet(), 950);

    // The same through a scene reload, which stops the roulette's sequence.
    Gem::instance()->Length(1000);
    // The live and the stored wallet are both raised, because a purchase reads both and the stored
    // one is what the next scene starts from.
    g.store().SetInt(Project::Base::StoreKey::kGem, 1000);
    g.Buy(5);  // candidates body10 and body3: (5 - 1) mod 2 stops on body10
    g.Frames(40);
    g.Reload();
    EXPECT_FALSE(g.shop().rolling());
    EXPECT_EQ(g.listbody(), "body1,body2,body10");
    // The price was 50 times two owned names and was taken once; the reload delivers the body
    // without a second charge.
    EXPECT_EQ(g.store().GetInt(Project::Base::StoreKey::kGem), 1000 - 100);
}

}  // namespace
