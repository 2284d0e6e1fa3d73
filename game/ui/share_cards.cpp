/*
 * Mirrors the host's texts onto the share, challenge and result nodes, once at start and again on
 * every update. Button handlers send requests back through the same host. Two flags remember which
 * cards the player dismissed, since the next pass would otherwise show them again.
 */
#include "game/ui/share_cards.h"

#include <sstream>
#include <string>

#include "engine/scene.h"
#include "game/ui/menu.h"

namespace Project::Ui {

using namespace Engine;

namespace {

// Empty pieces between separators are kept, but a trailing one is dropped: "a\t\tb" gives three
// parts, "a\t" one, and empty text none.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, at))
        parts.push_back(part);
    return parts;
}

void SetText(const Ref<Label>& label, const std::string& text) {
    if (Label* l = label.get()) l->text = text;
}

void Show(const NodeRef& node, bool on) {
    // Acts only on a change, because Follow calls this every frame.
    if (Node* n = node.get(); n && n->activeSelf() != on) n->SetActive(on);
}

}  // namespace

void ShareCards::Start() {
    Follow();
}

void ShareCards::Update() {
    Follow();
}

void ShareCards::Follow() {
    const Host& host = node().scene().runtime().host;
    const bool offered = !host.Shown(kOffer).empty();
    for (const NodeRef& button : shareButtons)
        Show(button, offered);
    for (const auto& note : notes)
        SetText(note, host.Shown(kNote));

    const std::string& challengeText_ = host.Shown(kChallenge);
    Show(challenge, !challengeText_.empty() && !raced_);
    SetText(challengeText, challengeText_);

    const std::string& title = host.Shown(kResultTitle);
    Show(result, !title.empty() && !resultClosed_);
    SetText(resultTitle, title);
    SetText(resultMargin, host.Shown(kResultMargin));
    const std::vector<std::string> rows = Split(host.Shown(kResultTable), '\n');
    // Walks the whole fixed grid, so a shorter table blanks leftover cells and rows or columns
    // beyond 5 by 3 are ignored.
    for (int r = 0; r < kRows; ++r) {
        const std::vector<std::string> row =
            r < static_cast<int>(rows.size()) ? Split(rows[r], '\t') : std::vector<std::string>{};
        for (int c = 0; c < kColumns; ++c)
            SetText(cells[r][c], c < static_cast<int>(row.size()) ? row[c] : "");
    }
}

void ShareCards::OnButtonShare() {
    node().scene().runtime().host.Ask(kAskShare);
}

// Race closes the card and starts the run, as the play button under it would.
void ShareCards::OnButtonRace() {
    raced_ = true;
    Show(challenge, false);
    node().scene().runtime().host.Ask(kAskRace);
    if (ButtonPlay* button = play.get()) button->OnButtonClick();
}

void ShareCards::OnButtonCloseResult() {
    // Nothing clears this flag, so the card stays closed for this component's lifetime, even if
    // the title changes.
    resultClosed_ = true;
    Show(result, false);
}

}  // namespace Project::Ui
