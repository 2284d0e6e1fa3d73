#include "app/summary.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/media.h"
#include "engine/ui.h"
#include "game/player/fear.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/track/plane_scroll.h"
#include "game/customize/player_customize.h"
#include "game/ui/control_ui_panel.h"

namespace Project::App {

using namespace Engine;
using Json = nlohmann::ordered_json;
using Player::PlayerBehavior;

namespace {

// Four decimals keep the summary readable and stable across runs.
double Round(double v) { return std::round(v * 1e4) / 1e4; }

Json Vector(Vec3 v) { return {Round(v.x), Round(v.y), Round(v.z)}; }

void ForEachNode(const Scene& scene, const std::function<void(const Node&)>& visit) {
    std::function<void(const Node&)> walk = [&](const Node& n) {
        visit(n);
        for (const Node* c : n.children()) walk(*c);
    };
    for (const Node* r : scene.roots()) walk(*r);
}

Json StoreJson(const SettingsStore& store) {
    Json j = Json::object();
    for (auto& [key, value] : store.All())
        std::visit([&j, &k = key](auto& v) { j[k] = v; }, value);
    return j;
}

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
    if (!store.HasKey("listbody")) return {};
    return UI::PlayerCustomize::OwnedNames(store);
}

Json ShopJson(const Scene& scene, const UI::PlayerCustomize& shop, const SettingsStore& store) {
    Json owned = Owned(store);
    Node* buy = scene.Find("BtnBuy");
    Button* button = buy ? buy->Get<Button>() : nullptr;
    return {{"page", shop.currentOpenGroup},
            {"price", shop.currentPrice},
            {"owned", owned},
            {"equipped", store.GetString("body")},
            {"buyInteractable", button && button->interactable}};
}

}  // namespace

std::string Outcome() {
    using Ending = PlayerBehavior::Ending;
    auto* player = PlayerBehavior::instance();
    switch (player ? player->ending() : Ending::None) {
        case Ending::Finish: return "finish";
        case Ending::GameOver: return "gameover";
        case Ending::Fall: return "fall";
        default: return "running";
    }
}

bool RunEnded() { return Outcome() != "running"; }

void RunLog::Begin(int level) { runs_.push_back({level}); }

void RunLog::End(const SettingsStore& store) {
    if (runs_.empty()) return;
    Run& r = runs_.back();
    r.wallet = store.GetInt("gem");
    r.owned = static_cast<int>(Owned(store).size());
    r.outcome = Outcome();
    if (auto* score = UI::Score::instance()) r.score = score->Stack();
    if (auto* gem = UI::Gem::instance()) r.bonus = gem->bonus;
    if (auto* player = PlayerBehavior::instance()) r.lives = player->HP();
    ++ended_;
}

Json Summarize(const Session& s, long frames, const RunLog& runs, bool withRuns) {
    const Runtime& rt = *s.runtime;
    const Scene& scene = s.runner->scene();
    auto* move = Player::PlayerMove::instance();
    auto* ground = Game::Ground::instance();
    auto* player = PlayerBehavior::instance();
    auto* fear = UI::Fear::instance();
    auto* score = UI::Score::instance();
    auto* gem = UI::Gem::instance();

    Json j;
    j["outcome"] = Outcome();
    j["level"] = runs.runs().empty() ? rt.store().GetInt("level") : runs.runs().front().level;
    j["frames"] = frames;
    j["gameTime"] = Round(rt.time.time());
    j["speed"] = move ? Round(move->Speed()) : 0.0;
    j["waypointsLeft"] = move ? move->listpos.size() : 0;
    j["segments"] = ground ? ground->node().childCount() : 0;
    j["position"] = move ? Vector(move->node().position()) : Json::array();
    j["sizeY"] = player ? Round(player->sizeY()) : 1.0;
    j["sizeZ"] = player ? Round(player->sizeZ()) : 1.0;
    j["fever"] = fear ? fear->fearStack() : 0;
    j["feverOn"] = player && player->fear;
    j["timeScale"] = Round(rt.time.timeScale());
    Node* target = player ? player->currentTarget().get() : nullptr;
    j["target"] = target ? Json(target->name()) : Json(nullptr);
    j["blocksAhead"] = ground ? ground->tempblocks.size() : 0;
    if (auto* scroll = Game::PlaneScroll::instance()) j["blocksPassed"] = scroll->blocksPassed();
    j["menuOpen"] = NodeActive(scene, "PanelMenu");
    j["paused"] = rt.time.timeScale() == 0;
    j["sound"] = ToggleOn(scene, "ToggleSound");
    j["haptic"] = ToggleOn(scene, "ToggleHaptic");
    if (auto* shop = UI::PlayerCustomize::instance()) j["shop"] = ShopJson(scene, *shop, rt.store());
    j["sounds"] = rt.audio.plays;
    j["vibrations"] = rt.haptics.count();
    j["score"] = score ? score->Stack() : 0;
    j["bonus"] = gem ? gem->bonus : 0;
    j["wallet"] = gem ? gem->Length() : 0;
    j["lives"] = player ? player->HP() : 0;

    Json panels = Json::object(), labels = Json::object(), buttons = Json::object();
    ForEachNode(scene, [&](const Node& n) {
        if (auto* panel = n.Get<UI::ControlUIPanel>()) panels[n.name()] = panel->isOpen();
        if (auto* label = n.Get<Label>()) labels[n.name()] = label->text;
        if (auto* button = n.Get<Button>(); button && n.activeInHierarchy())
            buttons[n.name()] = button->interactable;
    });
    j["panels"] = panels;
    j["labels"] = labels;
    j["buttons"] = buttons;
    j["store"] = StoreJson(rt.store());
    if (withRuns) {
        Json list = Json::array();
        for (const RunLog::Run& r : runs.runs())
            list.push_back({{"level", r.level}, {"outcome", r.outcome}, {"score", r.score},
                            {"bonus", r.bonus}, {"lives", r.lives}, {"wallet", r.wallet},
                            {"owned", r.owned}});
        j["runs"] = list;
    }
    j["log"] = rt.log.Lines();
    return j;
}

}  // namespace Project::App
