// GameSetting: the sound and vibration switches of the settings panel. At start it shows
// the stored choice on the two toggles; when a toggle changes, it switches the matching
// feedback component on or off and stores the choice so that it survives scene reloads and
// restarts of the game. A stored key means "off"; only its presence counts.
#pragma once

#include "engine/node.h"
#include "engine/ui.h"
#include "game/base/keys.h"

namespace Project::Ui {

class GameSetting : public Engine::Component {
  public:
    /// Settings-store keys, present (holding 1) while vibration or sound is switched off.
    static constexpr const char* kDisableHaptic = Base::StoreKey::kDisableHaptic;
    static constexpr const char* kDisableSound = Base::StoreKey::kDisableSound;

    // Scene settings. Both toggles start on; each one's change event is bound to its handler.
    /// On: vibration enabled.
    Engine::Ref<Engine::Toggle> haptic;
    /// On: sound effects enabled.
    Engine::Ref<Engine::Toggle> sound;

    /// Follows the haptic toggle: vibration on deletes "disablehaptic", off stores 1 there.
    void OnChangeHapticValue();
    /// Follows the sound toggle: sound on deletes "disablesound", off stores 1 there.
    void OnChangeSoundValue();

    /// Turns a toggle off when its key is stored; the toggle's change event then runs the
    /// handler, as a switch by the player would. Nothing is ever turned on here.
    void Start() override;
};

}  // namespace Project::Ui
