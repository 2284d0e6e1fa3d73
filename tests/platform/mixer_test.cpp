// Tests of the mixer: what the engine's audio sources say is what the stream carries —
// pitch by resampling, one voice per source cut by its next play, silence when a source
// stops or goes, and a sum that never leaves [-1, 1].
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene.h"

namespace Platform {
namespace {

using namespace Engine;

constexpr int kRate = 1000;  // output samples per second; a cut fades over 4 samples

class MixerTest : public ::testing::Test {
  protected:
    // A clip of `count` samples, all of `value` (full scale 32767), at the mixer's rate.
    static AudioClipRef Flat(int16_t value, int count = 100) {
        return std::make_shared<const AudioClip>(
            AudioClip{"flat", kRate, std::vector<int16_t>(static_cast<size_t>(count), value)});
    }

    AudioSource& Source(AudioClipRef clip, float pitch = 1) {
        auto& s = scene_.CreateNode("speaker").Add<AudioSource>();
        s.clip = std::move(clip);
        s.pitch = pitch;
        return s;
    }

    std::vector<float> Mix(int count) {
        std::vector<float> out(static_cast<size_t>(count));
        mixer_.Mix(out.data(), count);
        return out;
    }

    static int Sounding(const std::vector<float>& samples) {
        return static_cast<int>(
            std::count_if(samples.begin(), samples.end(), [](float s) { return s != 0; }));
    }

    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Scene scene_{runtime_};
    Mixer mixer_{kRate};
};

struct PitchCase {
    float pitch;
    int clipRate;
    int soundingSamples;  // of a 100-sample clip
};

// "pitch 0.5, clip at 1000 Hz": how a failing case reads.
std::string Describe(const PitchCase& c) {
    std::ostringstream out;
    out << "pitch " << c.pitch << ", clip at " << c.clipRate << " Hz";
    return out.str();
}

void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << Describe(c);
}

// "Pitch0_5ClipAt1000Hz": the case's name in the test list, letters, digits and "_" only.
std::string CaseName(const ::testing::TestParamInfo<PitchCase>& info) {
    std::ostringstream out;
    out << "Pitch" << info.param.pitch << "ClipAt" << info.param.clipRate << "Hz";
    std::string name = out.str();
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

class MixerPitch : public MixerTest, public ::testing::WithParamInterface<PitchCase> {};

// A clip lasts length / pitch seconds at the output rate, whatever rate it was made at.
TEST_P(MixerPitch, AClipLastsItsLengthOverItsPitch) {
    const PitchCase& c = GetParam();
    auto clip = std::make_shared<const AudioClip>(
        AudioClip{"flat", c.clipRate, std::vector<int16_t>(100, 8192)});
    Source(clip, c.pitch).Play();
    mixer_.Sync(scene_);
    EXPECT_EQ(Sounding(Mix(1000)), c.soundingSamples);
    EXPECT_EQ(mixer_.voiceCount(), 0) << "a voice that ran out is gone";
}

INSTANTIATE_TEST_SUITE_P(Mixer, MixerPitch,
                         ::testing::Values(PitchCase{1, kRate, 100}, PitchCase{2, kRate, 50},
                                           PitchCase{0.5f, kRate, 199},
                                           PitchCase{1, kRate / 2, 199},
                                           PitchCase{1.25f, kRate, 80}),
                         CaseName);

TEST_F(MixerTest, ResamplingInterpolatesBetweenSamples) {
    auto ramp = std::make_shared<AudioClip>(AudioClip{"ramp", kRate, {}});
    for (int i = 0; i <= 10; ++i)
        ramp->samples.push_back(static_cast<int16_t>(i * 1000));
    Source(ramp, 0.5f).Play();
    mixer_.Sync(scene_);
    std::vector<float> out = Mix(4);
    const float gain = out[2] / (1000 / 32768.0f);  // sample 1 of the clip, at the mixer's gain
    EXPECT_NEAR(out[1], gain * 500 / 32768.0f, 1e-6) << "halfway between samples 0 and 1";
    EXPECT_NEAR(out[3], gain * 1500 / 32768.0f, 1e-6);
}

// The source's next play cuts its voice (after a fade of a few samples, so no click),
// while another source's voice sounds on.
TEST_F(MixerTest, APlayCutsTheSourcesOwnVoiceOnly) {
    AudioSource& a = Source(Flat(8192, 500));
    AudioSource& b = Source(Flat(8192, 500));
    a.Play();
    b.Play();
    mixer_.Sync(scene_);
    float both = Mix(10).back();
    a.clip = Flat(-8192, 500);
    a.Play();
    mixer_.Sync(scene_);
    EXPECT_EQ(mixer_.voiceCount(), 3) << "the cut voice fades out";
    std::vector<float> out = Mix(10);
    EXPECT_NEAR(out.back(), 0, 1e-6) << "+0.25 of b and -0.25 of a's new clip";
    EXPECT_GT(both, 0);
    EXPECT_EQ(mixer_.voiceCount(), 2);
    EXPECT_EQ(mixer_.started(), 3);
}

TEST_F(MixerTest, AStoppedOrDestroyedSourceFallsSilent) {
    AudioSource& stopped = Source(Flat(8192, 500));
    AudioSource& destroyed = Source(Flat(8192, 500));
    stopped.Play();
    destroyed.Play();
    mixer_.Sync(scene_);
    Mix(10);
    stopped.Stop();
    scene_.Destroy(destroyed.node());
    scene_.EndOfFrame();
    mixer_.Sync(scene_);
    std::vector<float> out = Mix(20);
    EXPECT_NE(out[0], 0) << "a short fade first";
    EXPECT_EQ(out.back(), 0);
    EXPECT_EQ(mixer_.voiceCount(), 0);
}

// A play that the mixer sees again in later frames starts once; a play that is over by the
// time the mixer looks (a very short clip between two frames) does not start late.
TEST_F(MixerTest, EachPlayStartsOnceAndOnlyWhileItPlays) {
    AudioSource& s = Source(Flat(8192, 100));
    s.Play();
    mixer_.Sync(scene_);
    mixer_.Sync(scene_);
    EXPECT_EQ(mixer_.started(), 1);
    s.Play();
    runtime_.time.BeginFrame(0.5f);  // the 0.1 s clip is over in the engine's real time
    mixer_.Sync(scene_);
    EXPECT_EQ(mixer_.started(), 1);
}

// Many loud sounds at once: the limiter keeps the stream inside [-1, 1] and keeps louder
// sums louder.
TEST_F(MixerTest, TheSumStaysInsideFullScale) {
    float previous = 0;
    for (int sources = 1; sources <= 6; ++sources) {
        Source(Flat(32767, 500)).Play();
        mixer_.Sync(scene_);
        float level = Mix(1).back();
        EXPECT_LE(level, 1.0f) << sources << " sources";
        if (sources <= 3) {
            EXPECT_GT(level, previous) << sources << " sources";
        }
        previous = level;
    }
    EXPECT_GT(previous, 0.95f);
    EXPECT_EQ(Mixer::Limit(-2), -Mixer::Limit(2));
    EXPECT_EQ(Mixer::Limit(0.5f), 0.5f) << "quiet sounds pass unchanged";
}

// A looping source (music) plays its clip over and over, from the last sample straight into
// the first, until it is stopped.
TEST_F(MixerTest, ALoopingSourceWrapsUntilStopped) {
    std::vector<int16_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i * 300);
    AudioSource& music = Source(std::make_shared<const AudioClip>(AudioClip{"ramp", kRate, ramp}));
    music.loop = true;
    music.Play();
    mixer_.Sync(scene_);
    const std::vector<float> out = Mix(350);
    EXPECT_EQ(Sounding(out), 350 - 4) << "silent only at the ramp's first sample, four times";
    EXPECT_FLOAT_EQ(out[100], out[0]) << "the second time round starts as the first";
    EXPECT_FLOAT_EQ(out[299], out[99]);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(mixer_.voiceCount(), 1);
    music.Stop();
    mixer_.Sync(scene_);
    Mix(10);
    EXPECT_EQ(mixer_.voiceCount(), 0);
}

}  // namespace
}  // namespace Platform
