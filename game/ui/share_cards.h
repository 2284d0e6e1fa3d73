// ShareCards: the cards of a run shared with a friend, drawn by the game itself: the Share
// buttons of the finish and game-over panels with a line under them, the challenge card of a
// friend's run (with Race, which starts the run) and the result card of a race, a small table
// of the two runs with the winner and the margin.
//
// The game knows nothing of links or races: whoever runs it writes what the cards show into
// the runtime's host texts under the keys below, and takes the requests the buttons leave
// there ("share", "race"). A card shows while its text is there and it has not been closed.
#pragma once

#include <array>
#include <vector>

#include "engine/node.h"
#include "engine/ui.h"

namespace Project::Ui {

class ButtonPlay;

class ShareCards : public Engine::Component {
  public:
    // Host keys that the runner of the game writes.
    /// "1" before the scene loads: the scene is built with these cards.
    static constexpr const char* kCards = "share.cards";
    /// "1": the Share buttons are offered on the end panels.
    static constexpr const char* kOffer = "share.offer";
    /// The line under the Share buttons ("copied", or why not).
    static constexpr const char* kNote = "share.note";
    /// The challenge card's text, lines split by "\n".
    static constexpr const char* kChallenge = "challenge";
    /// The result card's headline.
    static constexpr const char* kResultTitle = "result.title";
    /// The result card's table: rows split by "\n", cells by "\t", the first row the heading.
    static constexpr const char* kResultTable = "result.table";
    /// The result card's margin line.
    static constexpr const char* kResultMargin = "result.margin";
    // Requests left for the runner.
    static constexpr const char* kAskShare = "share";
    static constexpr const char* kAskRace = "race";

    /// Rows and columns of the result table.
    static constexpr int kRows = 5, kColumns = 3;

    // Scene settings.
    std::vector<Engine::NodeRef> shareButtons;
    std::vector<Engine::Ref<Engine::Label>> notes;
    Engine::NodeRef challenge;
    Engine::Ref<Engine::Label> challengeText;
    Engine::Ref<ButtonPlay> play;
    Engine::NodeRef result;
    Engine::Ref<Engine::Label> resultTitle;
    Engine::Ref<Engine::Label> resultMargin;
    std::array<std::array<Engine::Ref<Engine::Label>, kColumns>, kRows> cells{};

    void Start() override;
    /// Follows the host's texts: which cards show and what they say.
    void Update() override;

    /// Handlers of the card's buttons.
    void OnButtonShare();
    void OnButtonRace();
    void OnButtonCloseResult();

  private:
    void Follow();
    bool raced_ = false, resultClosed_ = false;
};

}  // namespace Project::Ui
