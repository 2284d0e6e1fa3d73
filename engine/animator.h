// Animator: the parameters of a character's animation controller (named bools
// and triggers) with the history of their writes.
//
// One of the media models (engine/media.h): the engine holds their state, a backend
// turns it into pixels and sound.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/node.h"

namespace Engine {

/// One parameter write on an Animator, as kept in its history.
struct AnimatorEvent {
    std::string name;
    enum Kind { Bool, Trigger } kind;
    /// The bool written; for a trigger, true when set and false when reset.
    bool value;
    friend bool operator==(const AnimatorEvent&, const AnimatorEvent&) = default;
};

/// The parameters of an animation controller: named bools and triggers. The controller's
/// states and transitions belong to the backend, which reads the parameters and consumes
/// the triggers it acts on.
class Animator : public Component {
  public:
    /// Sets the bool parameter `name`.
    void SetBool(const std::string& name, bool value);
    /// The bool parameter `name`; false for a name that was never set.
    bool GetBool(const std::string& name) const;
    /// Sets the trigger; it stays set until reset or consumed.
    void SetTrigger(const std::string& name);
    /// Clears the trigger (also one that was not set; the call is recorded either way).
    void ResetTrigger(const std::string& name);
    /// Set and not yet reset or consumed.
    bool IsTriggerSet(const std::string& name) const;
    /// Clears the trigger and tells whether it was set (for the backend's transitions).
    bool ConsumeTrigger(const std::string& name);

    /// Every SetBool, SetTrigger and ResetTrigger call, in order.
    const std::vector<AnimatorEvent>& history() const { return history_; }

  private:
    std::map<std::string, bool, std::less<>> bools_;
    std::set<std::string, std::less<>> triggers_;
    std::vector<AnimatorEvent> history_;
};

}  // namespace Engine
