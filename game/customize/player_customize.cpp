#include "game/customize/player_customize.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>

#include "engine/runtime.h"
#include "engine/store.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/scoring/gem.h"

namespace Project::Customize {

using namespace Engine;

namespace {

constexpr Color kEquipped{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
constexpr Color kNotEquipped{1, 1, 1, 1};

// Splits at every ","; every field counts, empty ones included ("" is one empty field).
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = text.find(',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// price x count, held at the 32-bit limit rather than wrapping into a small or negative price.
int PriceFor(int32_t price, std::size_t owned) {
    const int64_t product = static_cast<int64_t>(price) * static_cast<int64_t>(owned);
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int>(product > kMax ? kMax : product);
}

void ShowMarker(Node& owner, bool shown) {
    if (owner.childCount() > 0) owner.child(0).SetActive(shown);
}

}  // namespace

std::vector<std::string> PlayerCustomize::OwnedNames(const SettingsStore& store) {
    return SplitNames(store.GetString(Base::StoreKey::kListBody));
}

// --- Start and pages ---------------------------------------------------------------------

void PlayerCustomize::Start() {
    SettingsStore& store = runtime().store();
    if (!store.HasKey(Base::StoreKey::kListBody)) {
        store.SetString(Base::StoreKey::kListBody, currentbody);
        store.SetString(Base::StoreKey::kBody, currentbody);
    }
    if (!store.HasKey(Base::StoreKey::kBody)) store.SetString(Base::StoreKey::kBody, currentbody);
    OwnInterruptedWin();
    LoadPageContent();
    LoadGroup(0);
    SetBody();
}

// A roulette cut short by a scene reload (or the process ending) was paid for: its winner,
// noted at the purchase, is owned from the next start on.
void PlayerCustomize::OwnInterruptedWin() {
    SettingsStore& store = runtime().store();
    if (!store.HasKey(Base::StoreKey::kBodyRoulette)) return;
    const std::string won = store.GetString(Base::StoreKey::kBodyRoulette);
    const std::vector<std::string> owned = OwnedNames(store);
    if (!won.empty() && std::find(owned.begin(), owned.end(), won) == owned.end())
        store.SetString(Base::StoreKey::kListBody,
                        store.GetString(Base::StoreKey::kListBody) + "," + won);
    store.DeleteKey(Base::StoreKey::kBodyRoulette);
}

void PlayerCustomize::LoadPageContent() {
    Node* dots = pageContent.get();
    if (!dots || !pagepoint) return;
    for (std::size_t i = 0; i < groups.size(); ++i)
        scene().Instantiate(*pagepoint, dots);
}

const Data::BodyGroup* PlayerCustomize::OpenPage() const {
    if (currentOpenGroup < 0 || currentOpenGroup >= static_cast<int>(groups.size())) return nullptr;
    return groups[static_cast<std::size_t>(currentOpenGroup)];
}

Button* PlayerCustomize::BuyButton() const {
    Label* label = buttonText.get();
    Node* parent = label ? label->node().parent() : nullptr;
    return parent ? parent->Get<Button>() : nullptr;
}

// A scene without pages (a data-less test or bench scene) shows nothing and sells nothing.
void PlayerCustomize::LoadGroup(int index) {
    if (index < 0 || index >= static_cast<int>(groups.size()) || !groups[index]) return;
    ClearGroup();
    const std::vector<std::string> owned = OwnedNames(runtime().store());
    currentOpenGroup = index;
    const Data::BodyGroup& page = *groups[static_cast<std::size_t>(index)];
    if (Label* title = groupname.get()) title->text = page.groupname;
    currentPrice = PriceFor(page.Price(), owned.size());
    if (Label* label = buttonText.get())
        label->text = gemImg + "<br>" + std::to_string(currentPrice);

    if (Node* content = groupContent.get(); content && bodyContent) {
        for (const Data::BodyAble& body : page.body) {
            Node& tile = scene().Instantiate(*bodyContent, content);
            tile.SetName(body.bodyname);
            for (const std::string& name : owned) {
                if (name != body.bodyname) continue;
                if (buttonEquip) {
                    Node& equip = scene().Instantiate(*buttonEquip, &tile);
                    if (Image* picture = equip.Get<Image>()) picture->sprite = body.image;
                }
                if (Image* background = tile.Get<Image>()) background->sprite = body_sprite;
            }
        }
    }
    if (Node* dots = pageContent.get(); dots && index < dots->childCount())
        ShowMarker(dots->child(index), true);
    UpdateBuyButton();
}

// The old tiles leave the container at once (their destruction still waits for the end of
// the frame), so that the rebuilt page is all the container holds: the lock test, the
// roulette's candidates and the tiles' grid places all count the new tiles only.
void PlayerCustomize::ClearGroup() {
    if (Node* content = groupContent.get()) {
        const std::vector<Node*> tiles = content->children();
        for (Node* tile : tiles) {
            scene().Destroy(*tile);
            tile->SetParent(nullptr, false);
        }
    }
    if (Node* dots = pageContent.get())
        for (Node* dot : dots->children())
            ShowMarker(*dot, false);
}

bool PlayerCustomize::CheckIsUnlockAll() const {
    const Data::BodyGroup* page = OpenPage();
    if (!page || page->body.empty()) return true;
    Node* content = groupContent.get();
    if (!content) return true;
    for (const Data::BodyAble& body : page->body)
        for (const Node* tile : content->children())
            if (tile->name() == body.bodyname && tile->childCount() <= 1) return false;
    return true;
}

// One roulette at a time: while one runs the button stays off on every page.
void PlayerCustomize::UpdateBuyButton() {
    if (Button* buy = BuyButton()) buy->interactable = !rolling_ && !CheckIsUnlockAll();
}

void PlayerCustomize::BtnNextPage() {
    const int count = static_cast<int>(groups.size());
    if (count == 0) return;
    currentOpenGroup = currentOpenGroup <= 0 ? count - 1 : currentOpenGroup - 1;
    LoadGroup(currentOpenGroup);
}

void PlayerCustomize::BtnPreviousPage() {
    const int count = static_cast<int>(groups.size());
    if (count == 0) return;
    currentOpenGroup = currentOpenGroup >= count - 1 ? 0 : currentOpenGroup + 1;
    LoadGroup(currentOpenGroup);
}

// --- Equipping ------------------------------------------------------------------------------

void PlayerCustomize::SetBody() {
    const std::string name = runtime().store().GetString(Base::StoreKey::kBody);
    for (const Data::BodyGroup* page : groups) {
        if (!page) continue;
        const Data::BodyLookup found = page->GetBody(name);
        if (!found.found()) continue;
        Player::PlayerBehavior* player = Player::PlayerBehavior::instance();
        if (player && found.body->body) player->SetBody(*found.body->body, found.body->color);
        SetBodyEquip();
        return;
    }
}

void PlayerCustomize::SetBodyEquip() {
    Node* content = groupContent.get();
    if (!content) return;
    const std::string equipped = runtime().store().GetString(Base::StoreKey::kBody);
    for (Node* tile : content->children()) {
        if (Image* image = tile->Get<Image>())
            image->color =
                tile->name().find(equipped) != std::string::npos ? kEquipped : kNotEquipped;
    }
}

void EquipButton::OnButtonClick() {
    Node* tile = node().parent();
    if (!tile) return;
    runtime().store().SetString(Base::StoreKey::kBody, tile->name());
    if (PlayerCustomize* shop = PlayerCustomize::instance()) shop->SetBody();
}

// --- Buying ---------------------------------------------------------------------------------

void PlayerCustomize::OnButtonBuy() {
    if (rolling_) return;
    SettingsStore& store = runtime().store();
    if (!store.HasKey(Base::StoreKey::kGem)) return;
    Scoring::Gem* gem = Scoring::Gem::instance();
    if (!gem || gem->Length() <= currentPrice) return;
    // With nothing locked on the page the roulette would have nothing to stop on.
    if (CheckIsUnlockAll()) return;
    gem->Length(gem->Length() - currentPrice);
    store.SetInt(Base::StoreKey::kGem, gem->Length());
    gem->UpdateGemUI();
    if (Button* buy = BuyButton()) buy->interactable = false;
    rolling_ = true;
    StartSequence(RandomBody());
}

std::vector<std::string> PlayerCustomize::LockedTileNames() const {
    std::vector<std::string> names;
    if (Node* content = groupContent.get())
        for (const Node* tile : content->children())
            if (tile->childCount() <= 1) names.push_back(tile->name());
    return names;
}

void PlayerCustomize::Highlight(int page, const std::vector<std::string>& candidates,
                                const std::string& shown) {
    Node* content = groupContent.get();
    if (!content || currentOpenGroup != page) return;
    for (const std::string& name : candidates)
        if (Node* tile = content->FindChild(name)) ShowMarker(*tile, name == shown);
}

// The index grows by one per step, so the reduction only ever turns N into 0: the highlight
// walks through the candidates in order and starts again at the first after the last, and
// the won body is the candidate at (length - 1) mod N.
Sequence PlayerCustomize::RandomBody() {
    const int page = currentOpenGroup;
    const std::vector<std::string> candidates = LockedTileNames();
    const int n = static_cast<int>(candidates.size());
    int index = 0;
    int count = 0;
    const int length = runtime().random.Range(5, 13);
    std::string selected;
    if (n == 0) {  // the purchase refuses this case; never spin without an end
        rolling_ = false;
        UpdateBuyButton();
        co_return;
    }
    SettingsStore& store = runtime().store();
    store.SetString(Base::StoreKey::kBodyRoulette,
                    candidates[static_cast<std::size_t>((length - 1) % n)]);
    while (count < length) {
        co_await WaitSeconds(0.5f);
        Highlight(page, candidates, "");
        if (index >= n - 1) {
            int k = 0;
            do {
                index -= n * k;
                ++k;
            } while (index > n - 1);
            runtime().log.Write("new index " + std::to_string(index));
        }
        selected = candidates[static_cast<std::size_t>(index)];
        Highlight(page, candidates, selected);
        ++index;
        ++count;
        co_await NextFrame();
    }
    assert(selected == store.GetString(Base::StoreKey::kBodyRoulette) &&
           "the walk stops on the noted winner");
    store.SetString(Base::StoreKey::kListBody,
                    store.GetString(Base::StoreKey::kListBody) + "," + selected);
    store.DeleteKey(Base::StoreKey::kBodyRoulette);
    rolling_ = false;
    LoadGroup(currentOpenGroup);
}

}  // namespace Project::Customize
