/*
 * Adds the share controls and two cards to a game scene that is already built, all driven by one
 * ShareCards component on the canvas. BuildShareCards first checks the host's text, then extends
 * three end panels, which it finds by node name, and builds the challenge and result cards. The
 * builders leave texts empty and both cards inactive, and store refs and label pointers in
 * ShareCards, through which it can fill and show them later. The end panels and the play button
 * must exist before the call, since the lookups run once, during the build.
 */
#include "game/scene/share_ui.h"

#include <optional>
#include <string>

#include "game/scene/ui_parts.h"
#include "game/ui/menu.h"
#include "game/ui/share_cards.h"

namespace Project::SceneData {

using namespace Engine;
using Ui::ShareCards;

namespace {

// The Share button stands in the end card beside the card's own button, the two sharing
// the row it had alone. The line that says where the link went sits in the card's free row
// above or below them (`noteFromBottom`).
void AddShareButton(Scene& scene, ShareCards& cards, const char* windowName, const char* buttonName,
                    const char* suffix, float noteFromBottom) {
    Node* window = scene.Find(windowName);
    Node* own = window ? window->FindChild(buttonName) : nullptr;
    // A missing window, a missing button or a row that can't be split ends in the return below,
    // before anything is added. The other panels still get their buttons.
    std::optional<Placement> half = own ? SplitButtonRow(*window, *own) : std::nullopt;
    if (!half) return;
    Button& share = MakeButton(scene, std::string("BtnShare") + suffix, *window, *half, kGold,
                               "Share", kHalfRowCaption);
    share.onClick.push_back(Bind(cards, &ShareCards::OnButtonShare));
    share.node().SetActive(false);
    cards.shareButtons.push_back(share.node().ref());
    Label& note = MakeLabel(scene, std::string("ShareNote") + suffix, *window,
                            At(kBottom, Vec2(0, noteFromBottom), Vec2(820, 50)), "", 30, kInk);
    // Each call that gets this far adds one entry to shareButtons and one to notes, so the same
    // index in both means the same panel.
    cards.notes.push_back(&note);
}

void BuildChallenge(Scene& scene, Node& canvas, ShareCards& cards) {
    Node& card = MakeShade(scene, "ChallengeCard", canvas);
    Node& window = MakeWindow(scene, "ChallengeWindow", card, Vec2(0, 100), Vec2(900, 760));
    MakeLabel(scene, "ChallengeTitle", window, At(kTop, Vec2(0, -90), Vec2(800, 100)),
              "A friend's challenge", 72, kCoral);
    cards.challengeText = &MakeLabel(scene, "ChallengeText", window,
                                     At(kCentre, Vec2(0, 30), Vec2(820, 330)), "", 50, kInk);
    Button& race = MakeButton(scene, "BtnRace", window, At(kBottom, Vec2(0, 130), Vec2(460, 150)),
                              kMint, "Race", 80);
    race.onClick.push_back(Bind(cards, &ShareCards::OnButtonRace));
    card.SetActive(false);
    cards.challenge = card.ref();
    // Without a BtnPlay node, cards.play keeps the value it had.
    if (Node* play = scene.Find("BtnPlay")) cards.play = play->Get<Ui::ButtonPlay>();
}

void BuildResult(Scene& scene, Node& canvas, ShareCards& cards) {
    Node& card = MakeWindow(scene, "ResultCard", canvas, Vec2(0, 430), Vec2(940, 640));
    cards.resultTitle = &MakeLabel(scene, "ResultTitle", card,
                                   At(kTop, Vec2(0, -60), Vec2(860, 90)), "", 70, kCoral);
    const float columns[ShareCards::kColumns] = {-290, 20, 300};
    for (int r = 0; r < ShareCards::kRows; ++r)
        for (int c = 0; c < ShareCards::kColumns; ++c) {
            const std::string name = "ResultCell" + std::to_string(r) + std::to_string(c);
            // Rows step down by 72 for labels 70 high, which leaves a gap of 2: row 0 is at -140
            // and row 4 at -428, clear of the margin line at -505.
            const Vec2 at(columns[c], -140 - 72.0f * static_cast<float>(r));
            cards.cells[r][c] = &MakeLabel(scene, name, card, At(kTop, at, Vec2(300, 70)), "",
                                           r == 0 ? 44 : 48, r == 0 || c == 0 ? kCoral : kInk);
        }
    cards.resultMargin = &MakeLabel(scene, "ResultMargin", card,
                                    At(kTop, Vec2(0, -505), Vec2(880, 60)), "", 42, kInk);
    Button& back = MakeButton(scene, "BtnShareBack", card,
                              At(kBottom, Vec2(-200, 60), Vec2(380, 100)), kGold, "Share mine", 52);
    // Runs the same handler as the Share buttons on the end panels.
    back.onClick.push_back(Bind(cards, &ShareCards::OnButtonShare));
    Button& close = MakeButton(scene, "BtnResultClose", card,
                               At(kBottom, Vec2(220, 60), Vec2(300, 100)), kSky, "Close", 52);
    close.onClick.push_back(Bind(cards, &ShareCards::OnButtonCloseResult));
    card.SetActive(false);
    cards.result = card.ref();
}

}  // namespace

void BuildShareCards(Scene& scene, Node& canvas) {
    // Returning before BeginBuild keeps it paired with EndBuild.
    if (scene.runtime().host.Shown(ShareCards::kCards).empty()) return;
    scene.BeginBuild();
    auto& cards = canvas.Add<ShareCards>();
    // The suffix keeps node names distinct, as in BtnShareFinish and BtnShareOver.
    AddShareButton(scene, cards, "FinishWindow", "BtnNext", "Finish", 192);
    AddShareButton(scene, cards, "PanelOver", "BtnRestart", "Over", 42);
    AddShareButton(scene, cards, "FailWindow", "BtnRetry", "Fail", 42);
    BuildChallenge(scene, canvas, cards);
    BuildResult(scene, canvas, cards);
    scene.EndBuild();
}

}  // namespace Project::SceneData
