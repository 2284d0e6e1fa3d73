#include "game/scene/shop_ui.h"

#include <string>

#include "game/scene/ui_parts.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

constexpr Vec2 kMidLeft{0, 0.5f};

// The tile grid: three columns of 226-unit tiles, 260 units apart.
constexpr int kColumns = 3;
constexpr float kTileSize = 226;
constexpr float kTileStep = 260;
// The dot row: 40-unit dots, 60 units apart.
constexpr float kDotSize = 40;
constexpr float kDotStep = 60;

// A rounded button with a centred icon.
Button& MakeIconButton(Scene& scene, std::string name, Node& parent, const Placement& p,
                       Color color, std::string icon) {
    Node& node = MakeRect(scene, name, parent, p);
    AddImage(node, "button_round", color, true);
    auto& button = node.Add<Button>();
    AddImage(MakeRect(scene, name + "Icon", node, Fill(p.size.x * 0.22f)), std::move(icon), kWhite);
    return button;
}

// A body tile: its place in the grid follows its place in the container. Child 0 is the
// highlight of the roulette, a glow that overhangs the tile a little.
void BuildBodyTile(Node& root) {
    const int index = root.siblingIndex();
    const float column = static_cast<float>(index % kColumns);
    const float row = static_cast<float>(index / kColumns);
    const Vec2 centre(kTileStep / 2 + column * kTileStep, -(kTileStep / 2 + row * kTileStep));
    AddRect(root, At(kTopLeft, centre, Vec2(kTileSize)));
    AddImage(root, "tile_locked", kWhite);
    Node& glow = root.scene().CreateNode("Highlight", &root);
    AddRect(glow, Fill(-14));
    AddImage(glow, "tile_glow", kGold);
    glow.SetActive(false);
}

// The equip button of an owned tile: the body's picture (set by the shop) as a button.
void BuildEquipButton(Node& root) {
    AddRect(root, Fill(22));
    AddImage(root, "", kWhite, true);
    auto& button = root.Add<Button>();
    auto& equip = root.Add<Customize::EquipButton>();
    button.onClick.push_back(Bind(equip, &Customize::EquipButton::OnButtonClick));
}

// A page dot, in page order from the left; child 0 marks the open page.
void BuildPageDot(Node& root) {
    const float x = static_cast<float>(root.siblingIndex()) * kDotStep;
    AddRect(root, At(kMidLeft, Vec2(x, 0), Vec2(kDotSize), kMidLeft));
    AddImage(root, "dot", kSlot);
    Node& on = root.scene().CreateNode("DotOn", &root);
    AddRect(on, Fill());
    AddImage(on, "dot", kInk);
    on.SetActive(false);
}

const Template kBodyTile{"BodyTile", {}, BuildBodyTile};
const Template kEquipButton{"BtnEquip", {}, BuildEquipButton};
const Template kPageDot{"PageDot", {}, BuildPageDot};

// The menu button that opens the shop: on the start menu when there is one, so that it goes
// away with the menu when the run starts, under the menu's bottom row of buttons.
Button& MakeShopButton(Scene& scene, Node& canvas) {
    Node* menu = canvas.FindChild("PanelMenu");
    Node& parent = menu ? *menu : canvas;
    Node& node =
        MakeRect(scene, "BtnShop", parent, At(kBottom, Vec2(0, 45), Vec2(380, 130), kBottom));
    AddImage(node, "button_round", kGold, true);
    auto& button = node.Add<Button>();
    Node& icon =
        MakeRect(scene, "BtnShopIcon", node, At(kMidLeft, Vec2(40, 0), Vec2(90), kMidLeft));
    AddImage(icon, "shop", kWhite);
    MakeLabel(scene, "BtnShopText", node, Placement{Vec2(0), Vec2(1), Vec2(45, 0), Vec2(-90, 0)},
              "Shop", 80, kWhite);
    return button;
}

struct Window {
    Node* panel;
    Button* close;
    Label* title;
    Node* tiles;
    Button* next;
    Button* prev;
    Node* dots;
    Button* buy;
    Label* buyText;
};

// The window: title on top, the close button in its top right corner, the tile grid, the
// dot row between the page buttons, and the buy button at the bottom. The page buttons
// point the way the open-page marker moves: the next lower page is to the left. It fills
// the lower part of the screen: above it the equipped body turns round on the track.
Window BuildWindow(Scene& scene, Node& parent, std::size_t pages, const std::string& gemImg) {
    Window w{};
    w.panel = &MakeWindow(scene, "PanelShop", parent, Vec2(0, -390), Vec2(980, 1100));
    w.title = &MakeLabel(scene, "ShopTitle", *w.panel, At(kTop, Vec2(0, -90), Vec2(700, 120)), "",
                         84, kInk);
    w.close =
        &MakeIconButton(scene, "BtnShopClose", *w.panel,
                        At(kTopRight, Vec2(-25, -25), Vec2(120, 120), kTopRight), kCoral, "close");
    w.tiles = &MakeRect(scene, "ShopTiles", *w.panel,
                        At(kTop, Vec2(0, -160), Vec2(kColumns * kTileStep, 2 * kTileStep), kTop));
    w.next = &MakeIconButton(scene, "BtnNextPage", *w.panel,
                             At(kBottom, Vec2(-380, 290), Vec2(120)), kSky, "arrow_left");
    w.prev = &MakeIconButton(scene, "BtnPrevPage", *w.panel, At(kBottom, Vec2(380, 290), Vec2(120)),
                             kSky, "arrow_right");
    const float dotsWidth =
        pages > 0 ? static_cast<float>(pages) * kDotStep - (kDotStep - kDotSize) : 0.0f;
    w.dots = &MakeRect(scene, "ShopDots", *w.panel,
                       At(kBottom, Vec2(0, 290), Vec2(dotsWidth, kDotSize)));
    w.buy = &MakeButton(scene, "BtnBuy", *w.panel, At(kBottom, Vec2(0, 130), Vec2(500, 180)), kMint,
                        gemImg + "<br>0", 64);
    w.buyText = w.buy->node().child(0).Get<Label>();
    return w;
}

}  // namespace

ShopRefs BuildShop(Scene& scene, const Interface& ui, const Data::BodyCatalogue& bodies) {
    Node* canvas = ui.canvas.get();
    if (!canvas) return {};
    const std::string gemImg = ui.gem ? ui.gem->imgGem : kGemPicture;
    scene.BeginBuild();
    Button& open = MakeShopButton(scene, *canvas);
    Node& shop = MakeRect(scene, "Shop", *canvas, Fill());
    Node& shade = MakeShade(scene, "ShopShade", shop, Visibility::kHidden);
    Window w = BuildWindow(scene, shop, bodies.groups.size(), gemImg);
    w.panel->SetActive(false);

    auto& control = shop.Add<Ui::ControlUIPanel>();
    SetUpPopup(control, *w.panel, shade);
    control.btnopen = &open;
    control.btnclose = w.close;
    open.onClick.push_back(Bind(control, &Ui::ControlUIPanel::OnButtonOpen));
    w.close->onClick.push_back(Bind(control, &Ui::ControlUIPanel::OnButtonClose));

    auto& customize = shop.Add<Customize::PlayerCustomize>();
    customize.gemImg = gemImg;
    for (const Data::BodyGroup& group : bodies.groups)
        customize.groups.push_back(&group);
    customize.groupContent = w.tiles;
    customize.bodyContent = &kBodyTile;
    customize.body_sprite = "tile_owned";
    customize.buttonEquip = &kEquipButton;
    customize.groupname = w.title;
    customize.buttonText = w.buyText;
    customize.pageContent = w.dots;
    customize.pagepoint = &kPageDot;
    w.buy->onClick.push_back(Bind(customize, &Customize::PlayerCustomize::OnButtonBuy));
    w.next->onClick.push_back(Bind(customize, &Customize::PlayerCustomize::BtnNextPage));
    w.prev->onClick.push_back(Bind(customize, &Customize::PlayerCustomize::BtnPreviousPage));

    if (Node* top = canvas->FindChild("TopBar")) top->SetSiblingIndex(canvas->childCount() - 1);
    scene.EndBuild();

    ShopRefs refs;
    refs.btnShop = &open.node();
    refs.panel = w.panel;
    refs.btnClose = &w.close->node();
    refs.btnBuy = &w.buy->node();
    refs.btnNext = &w.next->node();
    refs.btnPrev = &w.prev->node();
    refs.tiles = w.tiles;
    refs.dots = w.dots;
    refs.title = w.title;
    refs.buyText = w.buyText;
    refs.customize = &customize;
    refs.control = &control;
    return refs;
}

}  // namespace Project::SceneData
