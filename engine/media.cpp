/*
 * Keeps the playback and material state that a backend reads; nothing is drawn or sounded here.
 * Animator calls change current values and log the change in a history. Renderer shares its
 * materials until MaterialInstance puts a private copy into a slot. ParticleEffect and AudioSource
 * note a start time in Play and work out from the clock, when asked, whether they still run.
 */
#include "engine/media.h"

#include <cassert>

#include "engine/runtime.h"
#include "engine/time.h"

namespace Engine {

// --- Animator ------------------------------------------------------------------------

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
    history_.push_back({name, AnimatorEvent::Bool, value});
}

bool Animator::GetBool(const std::string& name) const {
    // Looks up without inserting: a name never set reads as false and is not added.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
    history_.push_back({name, AnimatorEvent::Trigger, true});
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(name);
    history_.push_back({name, AnimatorEvent::Trigger, false});
}

bool Animator::IsTriggerSet(const std::string& name) const {
    return triggers_.count(name) != 0;
}

// Returns true once per set trigger, because the erase also clears it. Unlike ResetTrigger it
// leaves no history entry.
bool Animator::ConsumeTrigger(const std::string& name) {
    return triggers_.erase(name) != 0;
}

// --- Renderer --------------------------------------------------------------------------

bool Renderer::Owned(size_t slot) const {
    // The first 64 flags are bits of owned_; slot 70 is ownedPast64_[6]. A slot past the vector's
    // end counts as not owned.
    if (slot < 64) return (owned_ >> slot) & 1;
    return slot - 64 < ownedPast64_.size() && ownedPast64_[slot - 64];
}

void Renderer::SetOwned(size_t slot, bool owned) {
    if (slot < 64) {
        owned_ = owned ? owned_ | (uint64_t{1} << slot) : owned_ & ~(uint64_t{1} << slot);
        return;
    }
    if (ownedPast64_.size() <= slot - 64) ownedPast64_.resize(slot - 63, 0);
    ownedPast64_[slot - 64] = owned;
}

void Renderer::SetMaterials(std::vector<MaterialRef> materials) {
    materials_ = std::move(materials);
    // The new materials may be shared with others; a flag left set would make MaterialInstance
    // hand one out without copying it.
    owned_ = 0;
    ownedPast64_.clear();
}

void Renderer::SetMaterial(MaterialRef material) {
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_[0] = std::move(material);
    SetOwned(0, false);
}

const MaterialRef& Renderer::material() const {
    static const MaterialRef kNone;
    return materials_.empty() ? kNone : materials_[0];
}

MaterialRef Renderer::MaterialInstance(int index) {
    assert(index >= 0 && "Renderer::MaterialInstance: the slot index must not be negative");
    auto slot = static_cast<size_t>(index < 0 ? 0 : index);
    // Fills every gap up to the slot: index 2 on an empty renderer makes three default materials,
    // flagged as owned so they are not copied again below.
    while (materials_.size() <= slot) {
        SetOwned(materials_.size(), true);
        materials_.push_back(MakeMaterial("Default"));
    }
    if (!Owned(slot)) {
        const MaterialRef& shared = materials_[slot];
        // The copy is made on the first request only; later calls return the same instance until
        // SetMaterials or SetMaterial clears the flag.
        materials_[slot] = shared ? std::make_shared<Material>(*shared) : MakeMaterial("Default");
        SetOwned(slot, true);
    }
    return materials_[slot];
}

// --- ParticleEffect ----------------------------------------------------------------------

void ParticleEffect::Play() {
    playing_ = true;
    startedAt_ = clock().time();
    ++plays_;
}

void ParticleEffect::Stop() {
    playing_ = false;
}

bool ParticleEffect::isPlaying() const {
    if (!playing_) return false;
    // A duration of zero or less runs until Stop.
    return duration <= 0 || clock().time() - startedAt_ < static_cast<double>(duration);
}

void ParticleEffect::Awake() {
    if (playOnAwake) Play();
}

// --- Audio -----------------------------------------------------------------------------------

float AudioClip::length() const {
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                          : 0.0f;
}

void AudioSource::Play() {
    // Returns before touching any state, so a sound already playing goes on.
    if (!clip) return;
    // Snapshots the settings, so changing clip, pitch or loop afterwards waits for the next Play.
    playingClip_ = clip;
    playingPitch_ = pitch;
    playingLoop_ = loop;
    playing_ = true;
    startedAt_ = clock().realtime();
    ++plays_;
    Audio& audio = runtime().audio;
    ++audio.plays;
    serial_ = audio.NextSerial();
}

void AudioSource::Stop() {
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    // The pitch test comes before the loop test and the division: a looping source at pitch 0 is
    // not playing.
    if (!playing_ || !playingClip_ || playingPitch_ <= 0) return false;
    if (playingLoop_) return true;
    // 88200 samples at 44100 per second last 2 seconds, or 1 second at pitch 2.
    double lasts = static_cast<double>(playingClip_->length()) / playingPitch_;
    return clock().realtime() - startedAt_ < lasts;
}

}  // namespace Engine
