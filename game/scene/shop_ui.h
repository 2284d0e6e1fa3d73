// The customization shop of the game scene, authored on the 1080 x 1920 reference canvas:
// the menu button that opens it and the shop panel with its title, tile grid, page buttons,
// page dots and buy button, wired to a PlayerCustomize over the body catalogue.
//
// The menu button that opens the shop, "BtnShop" (caption "Shop", centred at the bottom
// under the menu's row of buttons), goes on the start menu "PanelMenu" when the canvas has
// one, so that it leaves with the menu when the run starts; otherwise on the canvas itself.
//
// Node tree under the canvas, placed before "TopBar" so that the gem counter stays on top:
//   Shop                     PlayerCustomize and the panel's ControlUIPanel; always active,
//                            so the shop equips the stored body at start and a roulette
//                            keeps running while the panel is closed
//     ShopShade              backdrop (inactive until the panel opens)
//     PanelShop              window (inactive at start; closed it stays active at scale 0)
//       ShopTitle            the open page's title
//       BtnShopClose         closes the panel
//       ShopTiles            the tile container: one tile per body of the open page
//       BtnNextPage          page button on the left: the next lower page (wraps)
//       BtnPrevPage          page button on the right: the next higher page (wraps)
//       ShopDots             the page-dot container: one dot per page
//       BtnBuy               buy button; child 0 BtnBuyText: gem picture, line break, price
//
// A tile ("BodyTile", renamed after its body) is a 260 x 260 image in a three-column grid
// with child 0 "Highlight" (inactive); an owned tile gets "BtnEquip" as child 1: the body's
// picture with a button bound to its EquipButton. A dot ("PageDot") has child 0
// "DotOn", the marker of the open page.
//
// The page buttons point the way the open-page marker moves along the dot row.
//
// Sprites named here, for the renderer: "shop", "close", "arrow_left", "arrow_right",
// "tile_locked", "tile_owned", "tile_glow", "dot", and each body's own picture.
#pragma once

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/customize/player_customize.h"
#include "game/data/body.h"
#include "game/scene/interface.h"
#include "game/ui/control_ui_panel.h"

namespace Project::SceneData {

/// What the shop's builder made, for the scene and for tests.
struct ShopRefs {
    Engine::NodeRef btnShop;
    Engine::NodeRef panel;
    Engine::NodeRef btnClose;
    Engine::NodeRef btnBuy;
    Engine::NodeRef btnNext;
    Engine::NodeRef btnPrev;
    Engine::NodeRef tiles;
    Engine::NodeRef dots;
    Engine::Ref<Engine::Label> title;
    Engine::Ref<Engine::Label> buyText;
    Engine::Ref<Customize::PlayerCustomize> customize;
    Engine::Ref<Ui::ControlUIPanel> control;
};

/// Builds the shop under the canvas of `ui`, keeping "TopBar" the canvas's last child.
/// `bodies` must outlive the scene (the shop keeps pointers to its pages).
ShopRefs BuildShop(Engine::Scene& scene, const Interface& ui, const Data::BodyCatalogue& bodies);

}  // namespace Project::SceneData
