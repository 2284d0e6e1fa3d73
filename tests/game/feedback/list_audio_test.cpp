#include "game/feedback/list_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/sounds.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Feedback::ListAudio;
using Project::Feedback::Vibration;

// A silent clip of `seconds` at normal pitch.
AudioClipRef Clip(std::string name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = 1000;
    clip->samples.assign(static_cast<size_t>(seconds * 1000), 0);
    return clip;
}

// One sound operation: how to raise it, which clip it must play, and on which channel.
struct Op {
    const char* name;
    void (*play)(ListAudio&);
    AudioClipRef (*clip)(const ListAudio&);
    bool randomPitch;  // first channel; otherwise the second at pitch 1
};

const Op kOps[] = {
    {"OnChangeSize", [](ListAudio& a) { a.OnChangeSize(); },
     [](const ListAudio& a) { return a.changeSize; }, true},
    {"OnHit", [](ListAudio& a) { a.OnHit(); }, [](const ListAudio& a) { return a.hit; }, true},
    {"OnGemCollect", [](ListAudio& a) { a.OnGemCollect(); },
     [](const ListAudio& a) { return a.gemcollect; }, false},
    {"OnPlayGemUI", [](ListAudio& a) { a.OnPlayGemUI(); },
     [](const ListAudio& a) { return a.gemui; }, true},
    {"OnBlock", [](ListAudio& a) { a.OnBlock(); }, [](const ListAudio& a) { return a.block; },
     true},
    {"OnBlockBreak", [](ListAudio& a) { a.OnBlockBreak(); },
     [](const ListAudio& a) { return a.blockbreak; }, true},
    {"OnFinish", [](ListAudio& a) { a.OnFinish(); }, [](const ListAudio& a) { return a.finish; },
     false},
};

// An audio node like the game's: ListAudio, two audio sources (plus a third that must stay
// unused) and Vibration. The gem sound lasts 0.5 s, the finish sound 1 s.
class ListAudioTest : public ::testing::Test {
  protected:
    ListAudio* audio = nullptr;
    AudioSource* third = nullptr;
    TestSupport::Fixture f{[this](Scene& s) {
        Node& n = s.CreateNode("Audio");
        audio = &n.Add<ListAudio>();
        n.Add<AudioSource>();
        n.Add<AudioSource>();
        third = &n.Add<AudioSource>();
        n.Add<Vibration>();
        audio->changeSize = Clip("changeSize", 0.3f);
        audio->hit = Clip("hit", 0.3f);
        audio->gemcollect = Clip("gemcollect", 0.5f);
        audio->gemui = Clip("gemui", 0.2f);
        audio->block = Clip("block", 0.3f);
        audio->blockbreak = Clip("blockbreak", 0.4f);
        audio->finish = Clip("finish", 1.0f);
    }};

    void SetUp() override {
        f.Load();
        f.Frames(1, 0.02f);
        ASSERT_EQ(ListAudio::instance(), audio);
        ASSERT_NE(audio->firstChannel(), nullptr);
        ASSERT_NE(audio->secondChannel(), nullptr);
    }
    AudioSource& First() { return *audio->firstChannel(); }
    AudioSource& Second() { return *audio->secondChannel(); }
};

TEST_F(ListAudioTest, TheChannelsAreTheFirstTwoSourcesOfTheNode) {
    auto sources = audio->node().GetAll<AudioSource>();
    EXPECT_EQ(&First(), sources[0]);
    EXPECT_EQ(&Second(), sources[1]);
}

// Each operation puts its clip on its channel and plays it there, and leaves the other
// channel alone; the second channel always plays at exactly 1.
TEST_F(ListAudioTest, EachSoundPlaysOnItsChannelAtItsPitch) {
    for (const Op& op : kOps) {
        SCOPED_TRACE(op.name);
        Second().Stop();        // the gem sound only plays on a quiet second channel
        Second().pitch = 0.6f;  // left over from nothing: the second channel resets it
        AudioSource& mine = op.randomPitch ? First() : Second();
        AudioSource& other = op.randomPitch ? Second() : First();
        int minePlays = mine.plays(), otherPlays = other.plays();
        op.play(*audio);
        ASSERT_EQ(mine.plays(), minePlays + 1);
        EXPECT_EQ(other.plays(), otherPlays);
        EXPECT_EQ(mine.playingClip(), op.clip(*audio));
        EXPECT_TRUE(mine.isPlaying());
        if (op.randomPitch) {
            EXPECT_GE(mine.playingPitch(), 0.9f);
            EXPECT_LE(mine.playingPitch(), 1.1f);
        } else {
            EXPECT_EQ(mine.playingPitch(), 1.0f);
        }
    }
    EXPECT_EQ(third->plays(), 0);
}

TEST_F(ListAudioTest, FirstChannelDrawsAFreshPitchFromTheClosedRangeOnEveryPlay) {
    std::vector<float> pitches;
    for (int i = 0; i < 200; ++i) {
        const Op& op = kOps[i % 2 == 0 ? 1 : 4];  // OnHit, OnBlock
        op.play(*audio);
        pitches.push_back(First().playingPitch());
        audio->OnFinish();
        EXPECT_EQ(Second().playingPitch(), 1.0f) << "right after a random-pitch sound";
    }
    auto [lo, hi] = std::minmax_element(pitches.begin(), pitches.end());
    EXPECT_GE(*lo, 0.9f);
    EXPECT_LE(*hi, 1.1f);
    EXPECT_LT(*lo, 0.92f);
    EXPECT_GT(*hi, 1.08f);
}

TEST_F(ListAudioTest, ASecondRandomPitchSoundCutsTheFirst) {
    audio->OnHit();
    ASSERT_TRUE(First().isPlaying());
    f.Frames(2, 0.02f);
    audio->OnBlock();
    EXPECT_EQ(First().plays(), 2);
    EXPECT_EQ(First().playingClip(), audio->block);
    EXPECT_TRUE(First().isPlaying());
    EXPECT_DOUBLE_EQ(First().playStartedAt(), f.time().realtime());
}

// The gem sound defers to whatever the second channel plays, in real time: a paused clock
// does not hold the sound.
TEST_F(ListAudioTest, GemSoundIsDroppedWhileTheSecondChannelPlays) {
    f.time().SetTimeScale(0);
    audio->OnGemCollect();
    ASSERT_EQ(Second().plays(), 1);
    audio->OnGemCollect();
    EXPECT_EQ(Second().plays(), 1);
    f.Frames(20, 0.02f);  // 0.4 s of the 0.5 s clip
    audio->OnGemCollect();
    EXPECT_EQ(Second().plays(), 1);
    f.Frames(6, 0.02f);
    audio->OnGemCollect();
    EXPECT_EQ(Second().plays(), 2);
    EXPECT_EQ(First().plays(), 0) << "the gem sound never moves to the first channel";
}

TEST_F(ListAudioTest, FinishCutsTheGemSoundAndSilencesGemsWhileItLasts) {
    audio->OnGemCollect();
    audio->OnFinish();
    EXPECT_EQ(Second().plays(), 2);
    EXPECT_EQ(Second().playingClip(), audio->finish);
    f.Frames(30, 0.02f);  // 0.6 s: the gem sound would be over, the finish sound is not
    audio->OnGemCollect();
    EXPECT_EQ(Second().plays(), 2);
    EXPECT_EQ(Second().playingClip(), audio->finish);
    f.Frames(25, 0.02f);
    audio->OnGemCollect();
    EXPECT_EQ(Second().plays(), 3);
    EXPECT_EQ(Second().playingClip(), audio->gemcollect);
}

TEST_F(ListAudioTest, StopSilencesEverySoundWithoutTouchingClipOrPitch) {
    AudioClipRef left = Clip("left", 1);
    First().clip = left;
    First().pitch = 0.77f;
    Second().clip = left;
    Second().pitch = 1.23f;
    int played = f.runtime().audio.plays;
    audio->isStop = true;
    for (const Op& op : kOps)
        op.play(*audio);
    audio->PlayRandomPitch(audio->hit);
    audio->PlayAudio(audio->finish);
    for (AudioSource* s : {&First(), &Second()}) {
        EXPECT_EQ(s->clip, left);
        EXPECT_EQ(s->plays(), 0);
        EXPECT_FALSE(s->isPlaying());
    }
    EXPECT_EQ(First().pitch, 0.77f);
    EXPECT_EQ(Second().pitch, 1.23f);
    EXPECT_EQ(f.runtime().audio.plays, played);

    audio->isStop = false;
    audio->OnHit();
    EXPECT_EQ(First().plays(), 1);
}

TEST_F(ListAudioTest, VibrationObeysItsSwitch) {
    Vibration& v = *Vibration::instance();
    ASSERT_EQ(&v.node(), &audio->node());
    EXPECT_FALSE(v.isStop);
    v.Vibrate();
    EXPECT_EQ(f.runtime().haptics.count(), 1);
    v.isStop = true;
    v.Vibrate();
    v.Vibrate();
    EXPECT_EQ(f.runtime().haptics.count(), 1);
    v.isStop = false;
    v.Vibrate();
    EXPECT_EQ(f.runtime().haptics.count(), 2);
}

// With four sources, as the game's scenes give it, the run's big moments play on the third
// (never cutting the other two) and the music loops on the fourth while sound is on.
TEST(ListAudioChannels, CuesHaveTheirOwnChannelAndTheMusicFollowsTheSwitch) {
    ListAudio* audio = nullptr;
    TestSupport::Fixture f{[&audio](Scene& s) {
        Node& n = s.CreateNode("Audio");
        audio = &n.Add<ListAudio>();
        for (int i = 0; i < 4; ++i)
            n.Add<AudioSource>();
        audio->hit = Clip("hit", 0.3f);
        audio->feverStart = Clip("feverStart", 0.5f);
        audio->gameOver = Clip("gameOver", 0.5f);
        audio->fall = Clip("fall", 0.5f);
        audio->music = Clip("music", 2);
    }};
    f.Load();
    f.Frames(1, 0.02f);
    ASSERT_NE(audio->cueChannel(), nullptr);
    AudioSource& music = *audio->musicChannel();
    EXPECT_TRUE(music.isPlaying()) << "the music starts with the scene";
    EXPECT_EQ(music.clip, audio->music);
    f.Frames(150, 0.02f);
    EXPECT_TRUE(music.isPlaying()) << "and loops past its two seconds";
    EXPECT_EQ(music.plays(), 1);

    audio->OnHit();
    struct Cue {
        void (ListAudio::*play)();
        AudioClipRef ListAudio::*clip;
    };
    for (Cue c : {Cue{&ListAudio::OnFeverStart, &ListAudio::feverStart},
                  Cue{&ListAudio::OnGameOver, &ListAudio::gameOver},
                  Cue{&ListAudio::OnFall, &ListAudio::fall}}) {
        (audio->*c.play)();
        EXPECT_EQ(audio->cueChannel()->playingClip(), audio->*c.clip);
        EXPECT_EQ(audio->cueChannel()->playingPitch(), 1);
    }
    EXPECT_TRUE(audio->firstChannel()->isPlaying()) << "the hit still sounds";

    audio->isStop = true;  // sound switched off
    f.Frames(1, 0.02f);
    EXPECT_FALSE(music.isPlaying());
    audio->OnFall();
    EXPECT_EQ(audio->cueChannel()->plays(), 3) << "no cue while sound is off";
    audio->isStop = false;
    f.Frames(1, 0.02f);
    EXPECT_TRUE(music.isPlaying()) << "back with the sound";
}

// Every sound of the game rises from silence and falls back to it, so none starts or stops
// with a click; the music's last sample leads back into its first, since it loops.
TEST(GameSounds, StartAndEndInSilence) {
    const Project::SceneData::Sounds& s = Project::SceneData::GetSounds();
    const std::pair<const char*, AudioClipRef> clips[] = {{"changeSize", s.changeSize},
                                                          {"hit", s.hit},
                                                          {"gemcollect", s.gemcollect},
                                                          {"gemui", s.gemui},
                                                          {"block", s.block},
                                                          {"blockbreak", s.blockbreak},
                                                          {"finish", s.finish},
                                                          {"feverStart", s.feverStart},
                                                          {"gameOver", s.gameOver},
                                                          {"fall", s.fall},
                                                          {"music", s.music}};
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(clip);
        const std::vector<int16_t>& v = clip->samples;
        ASSERT_GT(v.size(), 100u);
        if (clip != s.music) {
            EXPECT_LT(std::abs(v.front()), 300);
            EXPECT_LT(std::abs(v.back()), 300);
        } else {
            EXPECT_LT(std::abs(v.back() - v.front()), 1500) << "the loop's seam";
            EXPECT_NEAR(clip->length(), 8, 0.01) << "four bars at 120 beats a minute";
        }
    }
}

}  // namespace
