#include "game/ui/game_setting.h"

#include "engine/runtime.h"
#include "game/feedback/list_audio.h"

namespace Project::Ui {

using namespace Engine;

namespace {

// Silences or un-silences a feedback switch and keeps the store in step: off writes 1 under
// `key`, on deletes it (never stores 0, since only the key's presence is read).
void Apply(bool on, bool* isStop, SettingsStore& store, const char* key) {
    if (isStop) *isStop = !on;
    if (on)
        store.DeleteKey(key);
    else
        store.SetInt(key, 1);
}

}  // namespace

void GameSetting::Start() {
    const SettingsStore& store = runtime().store();
    if (Toggle* t = haptic.get(); t && store.HasKey(kDisableHaptic)) t->SetIsOn(false);
    if (Toggle* t = sound.get(); t && store.HasKey(kDisableSound)) t->SetIsOn(false);
}

void GameSetting::OnChangeHapticValue() {
    Toggle* t = haptic.get();
    if (!t) return;
    Feedback::Vibration* v = Feedback::Vibration::instance();
    Apply(t->isOn(), v ? &v->isStop : nullptr, runtime().store(), kDisableHaptic);
}

void GameSetting::OnChangeSoundValue() {
    Toggle* t = sound.get();
    if (!t) return;
    Feedback::ListAudio* a = Feedback::ListAudio::instance();
    Apply(t->isOn(), a ? &a->isStop : nullptr, runtime().store(), kDisableSound);
}

}  // namespace Project::Ui
