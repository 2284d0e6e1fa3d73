#include "app/summary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/media.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/customize/player_customize.h"
#include "game/player/fever_meter.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/track/plane_scroll.h"
#include "game/ui/control_ui_panel.h"

namespace Project::App {

using namespace Engine;
using Json = nlohmann::ordered_json;
using Player::PlayerBehavior;

namespace {

// Four decimals keep the summary readable and stable across runs.
double Round(double v) {
    // Scales, rounds to a whole number with halves going away from zero, and scales back:
    // 0.0166667 becomes 166.667, then 167, then 0.0167.
    return std::round(v * 1e4) / 1e4;
}

Json Vector(Vec3 v) {
    return {Round(v.x), Round(v.y), Round(v.z)};
}

// Visits a parent before its children and the roots in scene order. That order decides which node
// wins when Summarize meets two with the same name. The walk is a std::function because a lambda
// cannot call itself by name.
void ForEachNode(const Scene& scene, const std::function<void(const Node&)>& visit) {
    std::function<void(const Node&)> walk = [&](const Node& n) {
        visit(n);
        for (const Node* c : n.children())
            walk(*c);
    };
    for (const Node* r : scene.roots())
        walk(*r);
}

// Keys in the order they were first put, each once: what `object[key] = value` gives an
// ordered JSON object, without the search through every key that each such write makes (a
// store of 100,000 keys took minutes).
class ObjectBuilder {
  public:
    // The index stores the position the new entry is about to take. A key already there keeps its
    // first place and gets the new value: a=1, b=2, a=3 gives a=3, b=2.
    void Put(const std::string& key, Json value) {
        const auto [it, added] = index_.emplace(key, entries_.size());
        if (added)
            entries_.emplace_back(key, std::move(value));
        else
            entries_[it->second].second = std::move(value);
    }
    Json Take() {
        Json object = Json::object();
        // An ordered object is a vector of pairs: appending keeps the order and, with every
        // key once, is all that building it needs.
        Json::object_t::Container& pairs = object.get_ref<Json::object_t&>();
        pairs.reserve(entries_.size());
        for (auto& [key, value] : entries_)
            pairs.emplace_back(std::move(key), std::move(value));
        // Both go together: an index left behind would point past the end of the emptied entries
        // at the next Put.
        entries_.clear();
        index_.clear();
        return object;
    }

  private:
    std::vector<std::pair<std::string, Json>> entries_;
    std::map<std::string, std::size_t> index_;
};

Json StoreJson(const SettingsStore& store) {
    ObjectBuilder j;
    // The key is captured under a second name because C++17 lambdas cannot capture a structured
    // binding directly.
    for (auto& [key, value] : store.All())
        std::visit([&j, &k = key](auto& v) { j.Put(k, v); }, value);
    return j.Take();
}

// A node counts as active only if its parents are too, and a node that is not found counts as
// inactive.
bool NodeActive(const Scene& scene, std::string_view name) {
    Node* n = scene.Find(name);
    return n && n->activeInHierarchy();
}

// A toggle that the scene does not have reads as on: nothing has switched it off.
bool ToggleOn(const Scene& scene, std::string_view name) {
    Node* n = scene.Find(name);
    Toggle* t = n ? n->Get<Toggle>() : nullptr;
    return !t || t->isOn();
}

// The owned names as the shop reads them; no "listbody" at all means none.
std::vector<std::string> Owned(const SettingsStore& store) {
    if (!store.HasKey(Base::StoreKey::kListBody)) return {};
    return Customize::PlayerCustomize::OwnedNames(store);
}

Json ShopJson(const Scene& scene, const Customize::PlayerCustomize& shop,
              const SettingsStore& store) {
    Json owned = Owned(store);
    Node* buy = scene.Find("BtnBuy");
    Button* button = buy ? buy->Get<Button>() : nullptr;
    return {{"page", shop.currentOpenGroup},
            {"price", shop.currentPrice},
            {"owned", owned},
            {"equipped", store.GetString(Base::StoreKey::kBody)},
            {"buyInteractable", button && button->interactable}};
}

}  // namespace

// No player, or an ending without a case here, reads as "running", so RunEnded is false for both.
std::string Outcome() {
    using Ending = PlayerBehavior::Ending;
    auto* player = PlayerBehavior::instance();
    switch (player ? player->ending() : Ending::None) {
        case Ending::Finish:
            return "finish";
        case Ending::GameOver:
            return "gameover";
        case Ending::Fall:
            return "fall";
        default:
            return "running";
    }
}

bool RunEnded() {
    // Compares with the default text in Outcome; the two have to change together.
    return Outcome() != "running";
}

// A run left before it ended (the pause panel's way back to the menu) is no run of the list:
// the scene that follows takes its place. Only the last run may still be running.
void RunLog::Begin(int level) {
    if (!runs_.empty() && runs_.back().outcome == "running") runs_.pop_back();
    runs_.push_back({level});
}

void RunLog::End(const SettingsStore& store) {
    if (runs_.empty()) return;
    Run& r = runs_.back();
    r.wallet = store.GetInt(Base::StoreKey::kGem);
    r.owned = static_cast<int>(Owned(store).size());
    r.outcome = Outcome();
    if (auto* score = Scoring::Score::instance()) r.score = score->Stack();
    if (auto* gem = Scoring::Gem::instance()) r.bonus = gem->bonus;
    if (auto* player = PlayerBehavior::instance()) r.lives = player->HP();
    ++ended_;
}

Json Summarize(const Session& s, long frames, const RunLog& runs, bool withRuns) {
    const Runtime& rt = *s.runtime;
    const Scene& scene = s.runner->scene();
    auto* move = Player::PlayerMove::instance();
    auto* ground = Track::Ground::instance();
    auto* player = PlayerBehavior::instance();
    auto* meter = Player::FeverMeter::instance();
    auto* score = Scoring::Score::instance();
    auto* gem = Scoring::Gem::instance();

    Json j;
    j["outcome"] = Outcome();
    j["level"] =
        runs.runs().empty() ? rt.store().GetInt(Base::StoreKey::kLevel) : runs.runs().front().level;
    j["frames"] = frames;
    j["gameTime"] = Round(rt.time.time());
    j["speed"] = move ? Round(move->Speed()) : 0.0;
    j["waypointsLeft"] = move ? move->listpos.size() : 0;
    j["segments"] = ground ? ground->node().childCount() : 0;
    j["position"] = move ? Vector(move->node().position()) : Json::array();
    j["sizeY"] = player ? Round(player->sizeY()) : 1.0;
    j["sizeZ"] = player ? Round(player->sizeZ()) : 1.0;
    j["fever"] = meter ? meter->feverStack() : 0;
    j["feverOn"] = player && player->fever;
    j["timeScale"] = Round(rt.time.timeScale());
    Node* target = player ? player->currentTarget().get() : nullptr;
    j["target"] = target ? Json(target->name()) : Json(nullptr);
    j["blocksAhead"] = ground ? ground->tempblocks.size() : 0;
    if (auto* scroll = Track::PlaneScroll::instance()) j["blocksPassed"] = scroll->blocksPassed();
    j["menuOpen"] = NodeActive(scene, "PanelMenu");
    j["paused"] = rt.time.timeScale() == 0;
    j["sound"] = ToggleOn(scene, "ToggleSound");
    j["haptic"] = ToggleOn(scene, "ToggleHaptic");
    if (auto* shop = Customize::PlayerCustomize::instance())
        j["shop"] = ShopJson(scene, *shop, rt.store());
    j["sounds"] = rt.audio.plays;
    j["vibrations"] = rt.haptics.count();
    j["score"] = score ? score->Stack() : 0;
    j["bonus"] = gem ? gem->bonus : 0;
    j["wallet"] = gem ? gem->Length() : 0;
    j["lives"] = player ? player->HP() : 0;

    ObjectBuilder panels, labels, buttons;
    ForEachNode(scene, [&](const Node& n) {
        if (auto* panel = n.Get<Ui::ControlUIPanel>()) panels.Put(n.name(), panel->isOpen());
        if (auto* label = n.Get<Label>()) labels.Put(n.name(), label->text);
        if (auto* button = n.Get<Button>(); button && n.activeInHierarchy())
            buttons.Put(n.name(), button->interactable);
    });
    j["panels"] = panels.Take();
    j["labels"] = labels.Take();
    j["buttons"] = buttons.Take();
    j["store"] = StoreJson(rt.store());
    if (withRuns) {
        Json list = Json::array();
        for (const RunLog::Run& r : runs.runs())
            list.push_back({{"level", r.level},
                            {"outcome", r.outcome},
                            {"score", r.score},
                            {"bonus", r.bonus},
                            {"lives", r.lives},
                            {"wallet", r.wallet},
                            {"owned", r.owned}});
        j["runs"] = list;
    }
    j["log"] = rt.log.Lines();
    return j;
}

// The indent of -1 keeps the whole object on one line; RunMain adds the line end.
std::string DumpSummary(const nlohmann::ordered_json& summary) {
    // Stored keys and strings are the player's bytes and need not be UTF-8: such bytes are
    // printed as U+FFFD rather than stopping the summary.
    return summary.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Project::App
