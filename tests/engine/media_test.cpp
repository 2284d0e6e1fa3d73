// Tests of the media models: animator parameters, material instances, audio sources on
// the real-time clock, and particle effects that play when copied.
#include "engine/media.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scene.h"

namespace Engine {

// Readable animator records in failure messages.
static void PrintTo(const AnimatorEvent& e, std::ostream* os) {
    *os << (e.kind == AnimatorEvent::Bool ? "bool " : "trigger ") << e.name << "="
        << (e.value ? "true" : "false");
}

namespace {

// Only the clock is stepped here: no scene frame runs, so whether a sound or an effect has ended
// must follow from the clock and not from a component's update.
class MediaTest : public ::testing::Test {
  protected:
    // Runs the clock for `seconds` of real time in frames of 0.1 s.
    void Advance(float seconds) {
        // The added half rounds to the nearest whole frame instead of down, so a product just
        // under a whole number loses no frame: 1.1 s gives 11 frames, 0.4 s gives 4.
        for (int frames = static_cast<int>(seconds * 10 + 0.5f); frames > 0; --frames)
            runtime_.time.BeginFrame(0.1f);
    }

    // A hundred silent samples at 100 a second make 1 s at pitch 1, so 0.5 s at pitch 2 and 2 s at
    // pitch 0.5.
    static AudioClipRef OneSecondClip() {
        return std::make_shared<const AudioClip>(
            AudioClip{"beep", 100, std::vector<int16_t>(100, 0)});
    }

    // The order of these members matters: the runtime is built from the store and the assets, the
    // scene from the runtime, and destruction runs in reverse, so the scene goes while its runtime
    // still exists.
    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Scene scene_{runtime_};
};

TEST_F(MediaTest, AnimatorKeepsParametersAndTheirHistory) {
    auto& anim = scene_.CreateNode("figure").Add<Animator>();
    anim.SetBool("isRun", true);
    anim.SetTrigger("isFall");
    anim.SetBool("isRun", false);
    anim.SetTrigger("Finish");
    anim.ResetTrigger("Finish");

    EXPECT_FALSE(anim.GetBool("isRun"));
    // A parameter that was never set reads as false.
    EXPECT_FALSE(anim.GetBool("never set"));
    EXPECT_TRUE(anim.IsTriggerSet("isFall"));
    EXPECT_FALSE(anim.IsTriggerSet("Finish"));
    // The history holds each call in order, not just the final state: a later SetBool doesn't
    // replace the earlier one, and a reset is recorded as a trigger event with the value false.
    EXPECT_EQ(anim.history(), (std::vector<AnimatorEvent>{
                                  {"isRun", AnimatorEvent::Bool, true},
                                  {"isFall", AnimatorEvent::Trigger, true},
                                  {"isRun", AnimatorEvent::Bool, false},
                                  {"Finish", AnimatorEvent::Trigger, true},
                                  {"Finish", AnimatorEvent::Trigger, false},
                              }));
    // Consuming reports whether the trigger was set and clears it, so the second call gets false.
    EXPECT_TRUE(anim.ConsumeTrigger("isFall"));
    EXPECT_FALSE(anim.ConsumeTrigger("isFall"));
}

TEST_F(MediaTest, MaterialInstanceLeavesTheSharedMaterialAlone) {
    const Color white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    Node& node = scene_.CreateNode("models");
    auto& mesh = node.Add<MeshRenderer>();
    auto& skinned = node.Add<SkinnedMeshRenderer>();
    for (Renderer* r : std::vector<Renderer*>{&mesh, &skinned}) {
        MaterialRef shared = MakeMaterial("ghost", white);
        // This second renderer holds the same material and acts as the witness: it must still
        // point to the shared one after the first has made its copy.
        auto& other = node.Add<MeshRenderer>();
        r->SetMaterial(shared);
        other.SetMaterial(shared);

        // The first call copies the slot's material and puts the copy in the slot, which is why
        // material() then shows red while the shared one stays white.
        MaterialRef own = r->MaterialInstance(0);
        own->color = red;
        EXPECT_EQ(shared->color, white);
        EXPECT_EQ(other.material(), shared);
        EXPECT_EQ(r->material()->color, red);
        EXPECT_EQ(r->MaterialInstance(0), own) << "one instance per slot, made on first use";

        // A material put in again is shared again, and a new instance copies it.
        MaterialRef hit = MakeMaterial("hit", blue);
        r->SetMaterial(hit);
        EXPECT_EQ(r->material(), hit);
        MaterialRef second = r->MaterialInstance(0);
        EXPECT_NE(second, hit);
        EXPECT_EQ(second->color, blue);
        second->color = white;
        EXPECT_EQ(hit->color, blue);
    }
}

// Slots on both sides of the 64th keep their own copies apart, and a new list shares again.
TEST_F(MediaTest, EverySlotKeepsItsOwnInstance) {
    Node& node = scene_.CreateNode("models");
    auto& mesh = node.Add<MeshRenderer>();
    std::vector<MaterialRef> shared;
    for (int i = 0; i < 70; ++i)
        shared.push_back(MakeMaterial("slot" + std::to_string(i)));
    mesh.SetMaterials(shared);
    // The ascending order is needed: at 63 the test expects slot 64 to be still shared, which
    // holds only until the next round makes its copy. 68 is the highest usable value, as slot + 1
    // must stay within the 70 materials.
    for (size_t slot : {0, 5, 63, 64, 68}) {
        MaterialRef own = mesh.MaterialInstance(static_cast<int>(slot));
        EXPECT_NE(own, shared[slot]) << slot;
        EXPECT_EQ(mesh.MaterialInstance(static_cast<int>(slot)), own) << slot;
        EXPECT_EQ(mesh.materials()[slot + 1], shared[slot + 1])
            << "the next stays shared: " << slot;
    }
    // Slots up to a far one are filled with white materials of the renderer's own.
    EXPECT_EQ(mesh.MaterialInstance(80), mesh.MaterialInstance(80));
    EXPECT_EQ(mesh.materials().size(), 81u);
    // Slot 75 was filled on the way to 80 and already belongs to the renderer, so asking for its
    // instance makes no further copy.
    EXPECT_EQ(mesh.MaterialInstance(75), mesh.materials()[75]);
    mesh.SetMaterials(shared);
    // Slots 0 and 64 had copies before the new list and must make new ones; 69 never had one.
    for (int slot : {0, 64, 69})
        EXPECT_NE(mesh.MaterialInstance(slot), shared[static_cast<size_t>(slot)]) << slot;
}

struct AudioCase {
    const char* name;
    float pitch;
    float timeScale;
    float elapsed;  // real seconds after Play
    bool playing;
};

// Without this overload a failure message would show the raw bytes of the struct.
void PrintTo(const AudioCase& c, std::ostream* os) {
    *os << c.name;
}

// The clip lasts 1 s at normal pitch.
const AudioCase kAudioCases[] = {
    {"within the clip", 1, 1, 0.9f, true},
    {"past the clip", 1, 1, 1.1f, false},
    {"double pitch halves the length", 2, 1, 0.6f, false},
    {"double pitch, within the half", 2, 1, 0.4f, true},
    {"half pitch doubles the length", 0.5f, 1, 1.8f, true},
    {"a paused game does not hold the sound", 1, 0, 1.1f, false},
    {"a paused game does not cut the sound", 1, 0, 0.9f, true},
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MediaAudio : public MediaTest, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(MediaAudio, IsPlayingFollowsRealTimeAndPitch) {
    const AudioCase& tc = GetParam();
    auto& source = scene_.CreateNode("speaker").Add<AudioSource>();
    source.clip = OneSecondClip();
    source.pitch = tc.pitch;
    runtime_.time.SetTimeScale(tc.timeScale);
    source.Play();
    Advance(tc.elapsed);
    EXPECT_EQ(source.isPlaying(), tc.playing);
}

// Test names can't hold spaces or punctuation, so "within the clip" becomes "within_the_clip".
// Case names must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Media, MediaAudio, ::testing::ValuesIn(kAudioCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(MediaTest, AudioSecondPlayCutsAndRestarts) {
    auto& source = scene_.CreateNode("speaker").Add<AudioSource>();
    source.Play();  // no clip: nothing plays, nothing counts
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(runtime_.audio.plays, 0);

    source.clip = OneSecondClip();
    source.Play();
    // The serial tells the restart apart from the first play, which isPlaying() alone can't do
    // while the clip is sounding.
    uint64_t first = source.playSerial();
    Advance(0.6f);
    source.Play();
    EXPECT_GT(source.playSerial(), first);
    EXPECT_DOUBLE_EQ(source.playStartedAt(), runtime_.time.realtime());
    Advance(0.7f);  // 1.3 s after the first play, 0.7 s after the second
    EXPECT_TRUE(source.isPlaying());
    Advance(0.4f);
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    // Three plays had a clip: the first, the restart and the one just stopped. Stop takes nothing
    // off the count, and with a single source the runtime's total is the same.
    EXPECT_EQ(source.plays(), 3);
    EXPECT_EQ(runtime_.audio.plays, 3);
}

TEST_F(MediaTest, ParticleEffectPlaysWhenCopied) {
    // The builder's settings must be in place before the copy decides whether to play, or the
    // quiet effect would start too.
    const Template burst{"burst", {}, [](Node& root) { root.Add<ParticleEffect>().duration = 1; }};
    const Template quiet{
        "quiet", {}, [](Node& root) { root.Add<ParticleEffect>().playOnAwake = false; }};
    auto& played = *scene_.Instantiate(burst).Get<ParticleEffect>();
    auto& still = *scene_.Instantiate(quiet, {1, 2, 3}, Identity()).Get<ParticleEffect>();
    EXPECT_TRUE(played.isPlaying());
    EXPECT_EQ(played.plays(), 1);
    EXPECT_FALSE(still.isPlaying());
    EXPECT_EQ(still.plays(), 0);

    Advance(1.1f);  // the effect's duration runs out in game time
    EXPECT_FALSE(played.isPlaying());
}

}  // namespace
}  // namespace Engine
