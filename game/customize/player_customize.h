// The customization shop: one page of the body catalogue at a time as a grid of body tiles,
// with the page title, a row of page dots and a buy button that shows the price. A purchase
// spends the price and runs a roulette that walks over the page's locked tiles and unlocks
// the one it stops on; an owned body's tile has an equip button that equips it on the
// character and remembers it. The shop owns the store keys "body" (the equipped body's name)
// and "listbody" (the owned names joined by "," in the order they were won), and, while a
// roulette runs, "bodyroulette": the name it will unlock, so that a reload or the process
// ending before the roulette's end never loses a paid body (the next start owns it).
//
// Scene layout it relies on: a tile (a copy of bodyContent) carries an image and has exactly
// one child, its highlight marker (index 0, inactive in the template); an owned tile gets a
// copy of buttonEquip as a second child, so a tile with at most one child is locked. A page
// dot (a copy of pagepoint) shows the open page by its child 0. The tile container holds
// only tiles and the dot container only dots.
//
// Three rules keep purchases sound whatever the player taps:
//   - a purchase with no locked tile on the open page is refused before any gem is taken;
//   - the roulette remembers the names of the tiles it walks over, not the tiles, so opening
//     another page while it runs (which rebuilds the tiles) does not stop it: it finishes,
//     and the won body is owned, whatever page is open by then;
//   - the buy button is usable exactly when the open page has a locked tile and no roulette
//     is running, after every page load and at the roulette's end.
#pragma once

#include <string>
#include <vector>

#include "engine/store.h"

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/data/body.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Customize {

class PlayerCustomize : public Engine::Component {
  public:
    static PlayerCustomize* instance() { return instance_; }

    /// The owned body names stored under "listbody", split at every "," (empty fields
    /// included; a missing key reads as one empty name).
    static std::vector<std::string> OwnedNames(const Engine::SettingsStore& store);

    // Scene settings.
    /// Label text put in front of the price on the buy button (the gem picture).
    std::string gemImg;
    /// The pages, in page order; owned by the catalogue, which outlives the scene.
    std::vector<const Data::BodyGroup*> groups;
    /// The tile container: the tiles of the open page are its children.
    Engine::NodeRef groupContent;
    /// The body tile template.
    const Engine::Template* bodyContent = nullptr;
    /// The tile background shown on the tiles of owned bodies.
    std::string body_sprite;
    /// The equip button template (image, Button, EquipButton).
    const Engine::Template* buttonEquip = nullptr;
    /// Shows the open page's title.
    Engine::Ref<Engine::Label> groupname;
    /// The buy button's label; the buy button is the Button on this label's parent node.
    Engine::Ref<Engine::Label> buttonText;
    /// The page-dot container: one dot per page, in page order.
    Engine::NodeRef pageContent;
    /// The page-dot template.
    const Engine::Template* pagepoint = nullptr;

    // Runtime state.
    /// The body that a new player owns and wears.
    std::string currentbody = Data::kStartingBody;
    /// Index of the open page.
    int currentOpenGroup = 0;
    /// The price of the next purchase, as shown on the buy button, in gems.
    int currentPrice = 0;

    /// True from a purchase until its roulette has unlocked the won body.
    bool rolling() const { return rolling_; }

    /// Equips the body named by "body": the first page, in page order, that holds the name
    /// gives its model and colour to the character, and the tiles are coloured. A name that
    /// no page holds equips nothing.
    void SetBody();
    /// Colours yellow every tile whose name contains the equipped name (a substring test),
    /// and every other tile white.
    void SetBodyEquip();
    /// The buy button: with the "gem" key stored, a wallet strictly above the price and a
    /// locked tile on the open page, pays the price (stored at once) and starts the roulette.
    void OnButtonBuy();
    /// Opens the page with the next lower index, from the first page the last one.
    void BtnNextPage();
    /// Opens the page with the next higher index, from the last page the first one.
    void BtnPreviousPage();

    void Awake() override { instance_ = this; }
    /// Gives a new player the starting body, makes one dot per page, opens the first page
    /// and equips the stored body.
    void Start() override;
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  private:
    void OwnInterruptedWin();
    void LoadPageContent();
    void LoadGroup(int index);
    void ClearGroup();
    bool CheckIsUnlockAll() const;
    /// Walks a highlight over the locked tiles of the open page, 0.5 s of game time and one
    /// frame per step, for 5 to 12 steps, then unlocks the tile it stopped on.
    Engine::Sequence RandomBody();

    const Data::BodyGroup* OpenPage() const;
    Engine::Button* BuyButton() const;
    void UpdateBuyButton();
    std::vector<std::string> LockedTileNames() const;
    /// Shows the highlight of the tile named `shown` (none when empty) and hides the others
    /// of `candidates`, while page `page`, where the roulette began, is the open one.
    void Highlight(int page, const std::vector<std::string>& candidates, const std::string& shown);

    bool rolling_ = false;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static PlayerCustomize* instance_ = nullptr;
};

/// The component of an equip button: its parent node is the tile, named after the body.
class EquipButton : public Engine::Component {
  public:
    /// Stores the tile's name under "body" and equips it through the shop.
    void OnButtonClick();
};

}  // namespace Project::Customize
