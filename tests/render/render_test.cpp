// The world renderer: the unit meshes it builds, and frames drawn into an offscreen OpenGL
// ES 3.0 context (skipped where no such context can be made, e.g. a machine without Mesa's
// EGL drivers).
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/camera.h"
#include "engine/media.h"
#include "engine/ui.h"
#include "game/flow/game_manager.h"
#include "game/player/character_pose.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/meshes.h"
#include "game/scoring/gem.h"
#include "render/meshes.h"
#include "support/game_fixture.h"
#include "support/offscreen_gl.h"
#include "support/threads.h"

// Mesa's software driver keeps some allocations of a context until the process ends; they
// are the driver's, not the game's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libEGL_mesa.so\nleak:libglapi.so\n";
}

namespace {

using namespace Engine;

struct NamedMesh {
    const char* name;
    std::function<Render::MeshData()> build;
};

// Cases print by name, not as the bytes of a function object.
void PrintTo(const NamedMesh& mesh, std::ostream* os) {
    *os << mesh.name;
}

class UnitMesh : public testing::TestWithParam<NamedMesh> {};

// Every shape fits the unit box, has unit normals pointing away from its centre and
// triangles wound counter-clockwise seen from the side their normal points to.
TEST_P(UnitMesh, FitsTheUnitBoxFacingOutwards) {
    Render::MeshData m = GetParam().build();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
    }
    EXPECT_GE(lo.x, -0.5001f);
    EXPECT_GE(lo.y, -0.5001f);
    EXPECT_GE(lo.z, -0.5001f);
    EXPECT_LE(hi.x, 0.5001f);
    EXPECT_LE(hi.y, 0.5001f);
    EXPECT_LE(hi.z, 0.5001f);
    EXPECT_NEAR(hi.y - lo.y, 1, 1e-4) << "the shape spans the box's height";
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& c = m.vertices[m.indices[i + 2]];
        Vec3 centroid = (a.position + b.position + c.position) / 3.0f;
        Vec3 n = a.normal + b.normal + c.normal;
        Vec3 wound = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(wound) < 1e-7f) continue;  // a pole's sliver
        EXPECT_GT(glm::dot(n, centroid), 0) << "triangle " << i / 3 << " faces inwards";
        EXPECT_GT(glm::dot(wound, n), 0) << "triangle " << i / 3 << " winds clockwise";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, UnitMesh,
    testing::Values(NamedMesh{"Box", [] { return Render::BuildBox(); }},
                    NamedMesh{"Sphere", [] { return Render::BuildSphere(); }},
                    NamedMesh{"Capsule", [] { return Render::BuildCapsule(2.5f); }},
                    NamedMesh{"ShortCapsule", [] { return Render::BuildCapsule(0.8f); }},
                    NamedMesh{"Cylinder", [] { return Render::BuildCylinder(); }},
                    NamedMesh{"Cone", [] { return Render::BuildCone(); }},
                    NamedMesh{"Gem", [] { return *Project::SceneData::GemMesh(); }}),
    [](const testing::TestParamInfo<NamedMesh>& info) { return info.param.name; });

// --- Drawing ---------------------------------------------------------------------------------

constexpr int kWidth = 90, kHeight = 160;

// One context for the whole test process, torn down at exit: the driver's own threads (a
// software driver runs one or two per core) end with it, before the process does.
TestSupport::OffscreenGl& Context() {
    static TestSupport::OffscreenGl gl(kWidth, kHeight);
    return gl;
}

struct Pixel {
    int r, g, b;
};

Pixel At(const std::vector<uint8_t>& px, float fx, float fy) {
    int x = static_cast<int>(fx * (kWidth - 1)), y = static_cast<int>(fy * (kHeight - 1));
    size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
    return {px[i], px[i + 1], px[i + 2]};
}

class Drawing : public testing::Test {
  protected:
    void SetUp() override {
        if (!Context().ok()) GTEST_SKIP() << "no OpenGL ES 3 context here: " << Context().error();
        std::string error;
        ASSERT_TRUE(renderer.Init(error)) << error;
        // Every pixel of the world, whatever the frame times: these tests compare pixels.
        renderer.SetWorldScale(1);
    }
    Render::Renderer renderer;
};

// A camera looking along +z at a red box on the left and a ghost box on the right, both in
// front of a white wall: the box shows its colour, the ghost lets the wall show through.
void BuildStage(Scene& scene) {
    Node& cam = scene.CreateNode("Camera");
    cam.SetLocalPosition(Vec3(0, 0, -6));
    auto& camera = cam.Add<Camera>();
    camera.fogEnd = 0;  // no fog
    scene.CreateNode("Sun").Add<DirectionalLight>();
    auto mesh = [&scene](const char* name, Vec3 at, Vec3 size, MaterialRef m) {
        Node& n = scene.CreateNode(name);
        n.SetLocalPosition(at);
        auto& r = n.Add<MeshRenderer>();
        r.meshSize = size;
        r.SetMaterial(std::move(m));
    };
    mesh("Wall", Vec3(0, 0, 6), Vec3(30, 30, 1), MakeMaterial("white", Color{1, 1, 1, 1}));
    mesh("Box", Vec3(-1, 0, 0), Vec3(1.2f), MakeMaterial("red", Color{0.9f, 0.1f, 0.1f, 1}));
    auto ghost = MakeMaterial("ghost", Color{0.1f, 0.2f, 0.9f, 1});
    ghost->shader = Shader::Ghost;
    mesh("Ghost", Vec3(1, 0, 0), Vec3(1.2f), ghost);
}

TEST_F(Drawing, SolidShowsItsColourAndTheGhostIsSeeThrough) {
    TestSupport::Fixture fx(BuildStage);
    fx.Load();
    fx.Frames(1);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    auto px = Context().ReadPixels();
    // x grows to the right of the camera's view: the red box is left of the centre.
    Pixel box = At(px, 0.5f - 0.16f, 0.5f), ghost = At(px, 0.5f + 0.16f, 0.5f);
    Pixel wall = At(px, 0.5f, 0.2f);
    EXPECT_GT(box.r, 2 * box.g) << "red box";
    EXPECT_GT(box.r, 2 * box.b);
    EXPECT_GT(wall.r, 150) << "lit white wall";
    EXPECT_GT(ghost.b, ghost.r + 30) << "the ghost's blue";
    EXPECT_GT(ghost.r, 50) << "the white wall shows through the ghost";
}

// A node of another scene (a race's ghost runner, from the ghost's own scene) is drawn into
// this scene's world, see-through whatever its own material, until it is taken away again.
TEST_F(Drawing, ACompanionOfAnotherSceneIsDrawnSeeThrough) {
    TestSupport::Fixture stage(BuildStage);
    stage.Load();
    stage.Frames(1);
    TestSupport::Fixture other([](Scene& scene) {
        Node& n = scene.CreateNode("Runner");
        n.SetLocalPosition(Vec3(1, 0, 0));
        auto& r = n.Add<MeshRenderer>();
        r.meshSize = Vec3(1.2f);
        r.SetMaterial(MakeMaterial("solid blue", Color{0.1f, 0.2f, 0.9f, 1}));
    });
    other.Load();
    other.Frames(1);
    // The stage's own ghost goes, so that only the companion can stand there.
    stage.scene().Find("Ghost")->SetActive(false);
    const float x = 0.5f + 0.16f, y = 0.5f;
    renderer.Draw(stage.scene(), kWidth, kHeight);
    const Pixel bare = At(Context().ReadPixels(), x, y);
    EXPECT_LT(std::abs(bare.b - bare.r), 30) << "the white wall alone";

    renderer.SetCompanion(other.scene().Find("Runner"));
    renderer.Draw(stage.scene(), kWidth, kHeight);
    const Pixel shown = At(Context().ReadPixels(), x, y);
    EXPECT_GT(shown.b, shown.r + 30) << "the companion's blue";
    EXPECT_GT(shown.r, 50) << "the wall shows through the companion";

    renderer.SetCompanion(nullptr);
    renderer.Draw(stage.scene(), kWidth, kHeight);
    const Pixel gone = At(Context().ReadPixels(), x, y);
    EXPECT_EQ(gone.r, bare.r);
    EXPECT_EQ(gone.b, bare.b);

    // The same box in the stage itself is solid: the wall does not show through it.
    Node& solid = stage.scene().CreateNode("Solid");
    solid.SetLocalPosition(Vec3(1, 0, 0));
    auto& r = solid.Add<MeshRenderer>();
    r.meshSize = Vec3(1.2f);
    r.SetMaterial(MakeMaterial("solid blue", Color{0.1f, 0.2f, 0.9f, 1}));
    renderer.Draw(stage.scene(), kWidth, kHeight);
    const Pixel opaque = At(Context().ReadPixels(), x, y);
    EXPECT_GT(shown.r, opaque.r + 25) << "the companion lets more of the wall through";
}

TEST_F(Drawing, TheGameSceneDrawsSkyTrackAndCharacter) {
    TestSupport::Fixture fx;
    fx.runtime().input.SetScreen(kWidth, kHeight);
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(30);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    auto px = Context().ReadPixels();
    // The menu may cover the middle; the top corner is sky whatever the interface shows.
    Pixel sky = At(px, 0.02f, 0.01f);
    EXPECT_GT(sky.b, sky.r) << "blue sky";
    int distinct = 0;
    Pixel first = At(px, 0, 0);
    for (float y = 0; y <= 1; y += 0.05f)
        for (float x = 0; x <= 1; x += 0.1f) {
            Pixel p = At(px, x, y);
            if (std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) > 60)
                ++distinct;
        }
    EXPECT_GT(distinct, 20) << "the frame is more than the sky";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The mean difference per channel of two frames over the rows [y0, y1) (fractions, top
// first).
double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float y0,
                  float y1) {
    double sum = 0;
    long n = 0;
    for (int y = static_cast<int>(y0 * kHeight); y < static_cast<int>(y1 * kHeight); ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c, ++n) {
                size_t i = (static_cast<size_t>(y) * kWidth + x) * 4 + c;
                sum += std::abs(a[i] - b[i]);
            }
    return n ? sum / n : 0;
}

// Drawn at half the pixels across and down and stretched, the world shows the same picture
// (softer at the edges): the box's colour, the wall through the ghost.
TEST_F(Drawing, AWorldDrawnAtFewerPixelsIsStretchedOntoTheScreen) {
    TestSupport::Fixture fx(BuildStage);
    fx.Load();
    fx.Frames(1);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto full = Context().ReadPixels();
    renderer.SetWorldScale(0.5f);
    EXPECT_FLOAT_EQ(renderer.worldScale(), 0.5f);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto half = Context().ReadPixels();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const double difference = Difference(full, half, 0, 1);
    EXPECT_GT(difference, 0) << "drawn at fewer pixels";
    EXPECT_LT(difference, 8) << "the same picture";
    Pixel box = At(half, 0.5f - 0.16f, 0.5f), ghost = At(half, 0.5f + 0.16f, 0.5f);
    EXPECT_GT(box.r, 2 * box.g) << "red box";
    EXPECT_GT(ghost.b, ghost.r + 30) << "the ghost's blue";
    EXPECT_GT(ghost.r, 50) << "the white wall shows through the ghost";
}

// A panel's full-screen shade is not blended over every pixel where the world is stretched
// onto the screen: the stretch dims the world and the interface dims what it draws before
// the shade. The picture is the one the blended shade gives.
TEST_F(Drawing, AFoldedShadeDimsTheWorldAsTheBlendedOneDoes) {
    renderer.SetWorldSamples(1);
    TestSupport::Fixture game;
    game.runtime().input.SetScreen(kWidth, kHeight);
    game.Load(0);
    game.Frames(5);
    ASSERT_NE(Project::Scoring::Gem::instance(), nullptr);
    Project::Scoring::Gem::instance()->OnFinishPanel();  // a panel over a shade
    game.Frames(120);
    renderer.SetWorldScale(0.5f);
    auto draw = [&](bool fold) {
        renderer.SetShadeFolding(fold);
        renderer.Draw(game.scene(), kWidth, kHeight);
        renderer.Draw(game.scene(), kWidth, kHeight);
        return Context().ReadPixels();
    };
    const auto blended = draw(false);
    EXPECT_EQ(renderer.lastFoldedShades(), 0);
    const auto folded = draw(true);
    EXPECT_GE(renderer.lastFoldedShades(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int most = 0;
    for (size_t i = 0; i < blended.size(); ++i)
        most = std::max(most, std::abs(int{blended[i]} - int{folded[i]}));
    EXPECT_LE(most, 2) << "the same picture, to rounding";
    // Straight to the screen there is no stretch to fold into: the shade is drawn.
    renderer.SetWorldScale(1);
    draw(true);
    EXPECT_EQ(renderer.lastFoldedShades(), 0);
}

// The world's own buffer lives only while the world is drawn into it: back at every pixel
// (straight into the screen), its memory goes, and it comes again at a smaller share.
TEST_F(Drawing, TheWorldsBufferIsFreedWhileTheWorldDrawsStraightToTheScreen) {
    renderer.SetWorldSamples(1);
    TestSupport::Fixture fx(BuildStage);
    fx.Load();
    fx.Frames(1);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto full = Context().ReadPixels();
    const size_t halfBytes = static_cast<size_t>(kWidth / 2) * (kHeight / 2) * 8;
    for (int round = 0; round < 2; ++round) {
        renderer.SetWorldScale(0.5f);
        renderer.Draw(fx.scene(), kWidth, kHeight);
        EXPECT_EQ(renderer.worldBufferBytes(), halfBytes) << "colour, depth and stencil";
        renderer.SetWorldScale(1);
        renderer.Draw(fx.scene(), kWidth, kHeight);
        EXPECT_EQ(renderer.worldBufferBytes(), 0u) << "round " << round;
        EXPECT_EQ(Difference(full, Context().ReadPixels(), 0, 1), 0) << "the same picture";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// On a software driver the world keeps at least a 540x960 window's rows at the usual floor:
// a taller screen (a phone's page at twice the pixels) may go further down, to a limit.
TEST(SoftwareWorldFloor, KeepsTheRowsOfASmallerScreen) {
    const struct {
        int height;
        float floor;
    } cases[] = {{0, 0.5f}, {640, 0.5f}, {960, 0.5f}, {1280, 0.375f}, {2400, 0.35f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Render::Renderer::SoftwareWorldFloor(c.height), c.floor) << c.height;
}

// A black bar tilted across a white wall, both unlit and without outlines: its edges are
// the only place a pixel can be other than black or white, and one that is between the two
// is a pixel the bar covers in part, which only a multisampled world gives.
void BuildTiltedBar(Scene& scene) {
    Node& cam = scene.CreateNode("Camera");
    cam.SetLocalPosition(Vec3(0, 0, -6));
    cam.Add<Camera>().fogEnd = 0;
    auto flat = [](const char* name, Color c) {
        MaterialRef m = MakeMaterial(name, c);
        m->shader = Shader::Unlit;
        m->outline = false;
        return m;
    };
    auto mesh = [&scene](const char* name, Vec3 at, Quat turn, Vec3 size, MaterialRef m) {
        Node& n = scene.CreateNode(name);
        n.SetLocalPosition(at);
        n.SetLocalRotation(turn);
        auto& r = n.Add<MeshRenderer>();
        r.meshSize = size;
        r.SetMaterial(std::move(m));
    };
    mesh("Wall", Vec3(0, 0, 6), Identity(), Vec3(30, 30, 1), flat("white", Color{1, 1, 1, 1}));
    mesh("Bar", Vec3(0), AngleAxis(23, kForward), Vec3(5, 1, 0.2f),
         flat("black", Color{0, 0, 0, 1}));
}

TEST_F(Drawing, TheWorldsEdgesAreSmoothed) {
    // The test context rasterises on the CPU, where the samples are off unless asked for.
    renderer.SetWorldSamples(Render::Renderer::kWorldSamples);
    TestSupport::Fixture fx(BuildTiltedBar);
    fx.Load();
    fx.Frames(1);
    int between = 0, dark = 0;
    for (int frame = 0; frame < 2; ++frame) {  // the first frame goes straight to the screen
        renderer.Draw(fx.scene(), kWidth, kHeight);
        const auto px = Context().ReadPixels();
        between = dark = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            dark += px[i] < 40;
            between += px[i] >= 40 && px[i] <= 215;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_GT(dark, 100) << "the bar is in view";
    // The bar's edges cross the screen twice, some 180 pixels: most are partly covered.
    EXPECT_GT(between, 60) << "pixels along the bar's edges mix its black with the wall";
}

// The character alone in view (the camera follows it): a quarter of a run cycle later it is
// drawn in another stride, and while the game is paused every frame is drawn the same, sky
// and all.
TEST_F(Drawing, TheCharacterStridesAndAPausedGameDrawsTheSameFrame) {
    TestSupport::Fixture fx(TestSupport::OneLevel(8, 8));
    fx.runtime().drawn = true;
    fx.runtime().input.SetScreen(kWidth, kHeight);
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(2);
    Project::Flow::GameManager::instance()->IsPlay();
    ASSERT_TRUE(fx.FramesUntil([] { return Project::Player::PlayerMove::instance()->isRun; }, 200));
    for (Node* root : fx.scene().roots())
        if (root->name() != "Player" && root->name() != "Camera") root->SetActive(false);
    auto* pose =
        Project::Player::PlayerBehavior::instance()->node().Get<Project::Player::CharacterPose>();
    ASSERT_NE(pose, nullptr);
    fx.Frames(10);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto before = Context().ReadPixels();
    const float start = pose->phase();
    ASSERT_TRUE(fx.FramesUntil([&] { return pose->phase() - start >= 0.25f; }, 120));
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto stride = Context().ReadPixels();
    const double character = Difference(before, stride, 0.45f, 0.95f);
    const double sky = Difference(before, stride, 0.0f, 0.15f);
    EXPECT_GT(character, 0.5) << "the limbs moved";
    EXPECT_GT(character, 3 * sky) << "more than the drifting sky";

    fx.time().SetTimeScale(0);
    fx.Frames(1);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    const auto paused = Context().ReadPixels();
    fx.Frames(20);
    renderer.Draw(fx.scene(), kWidth, kHeight);
    EXPECT_EQ(Difference(paused, Context().ReadPixels(), 0, 1), 0) << "nothing moves while paused";
}

// At exit the context is torn down and the driver's threads (a software driver runs one or
// two per core) end with it, as the renderer's helpers do: the exiting thread is the last,
// so a sanitised build's leak checker has no other thread to stop. In a process of its own,
// started afresh, whose context is made after the check is set up.
TEST(DrawingDeathTest, NoThreadOutlivesTheDrawingAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::CheckAloneAtExit();
            if (Context().ok()) {
                Render::Renderer renderer;
                std::string error;
                if (!renderer.Init(error)) std::_Exit(4);
                TestSupport::Fixture fx(BuildStage);
                fx.Load();
                fx.Frames(1);
                renderer.Draw(fx.scene(), kWidth, kHeight);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// How many pixels the character's face adds to the frame: drawn with and without its face.
int FacePixels(Render::Renderer& renderer, Node& face, Engine::Scene& scene) {
    renderer.Draw(scene, kWidth, kHeight);
    const auto with = Context().ReadPixels();
    face.SetActive(false);
    renderer.Draw(scene, kWidth, kHeight);
    face.SetActive(true);
    const auto without = Context().ReadPixels();
    int changed = 0;
    for (size_t i = 0; i + 3 < with.size(); i += 4)
        if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                std::abs(with[i + 2] - without[i + 2]) >
            60)
            ++changed;
    return changed;
}

// On the menu the character stands in the middle of the screen, turned to the player, and
// its face shows whole: not behind the play button, not washed out by the menu's backdrop.
TEST_F(Drawing, TheMenuShowsTheCharactersFace) {
    TestSupport::Fixture fx(TestSupport::OneLevel(2, 8));
    fx.runtime().drawn = true;
    fx.runtime().input.SetScreen(kWidth, kHeight);
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(60);
    using Project::Player::PlayerBehavior;
    Node* face = PlayerBehavior::instance()->node().FindInChildren("Face");
    ASSERT_NE(face, nullptr);
    EXPECT_GT(FacePixels(renderer, *face, fx.scene()), 100) << "eyes and mouth in view";
    // The face's middle, projected, lies outside the play button's rectangle.
    const Camera* camera = nullptr;
    for (const Node* root : fx.scene().roots())
        if (!camera) camera = root->GetInChildren<Camera>();
    ASSERT_NE(camera, nullptr);
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const Vec4 clip =
        camera->ProjectionMatrix(aspect) * camera->ViewMatrix() * Vec4(face->position(), 1);
    ASSERT_GT(clip.w, 0);
    const Vec2 at((clip.x / clip.w * 0.5f + 0.5f) * kWidth,
                  (clip.y / clip.w * 0.5f + 0.5f) * kHeight);
    Node* play = fx.scene().Find("BtnPlay");
    ASSERT_NE(play, nullptr);
    const auto button = ScreenRectOf(*play);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->Contains(at)) << "the face at " << at.x << ", " << at.y;
    EXPECT_GT(at.y, button->max.y) << "above the play button";
    // Facing the camera: the face's front (-x of the body) points at it.
    const Vec3 front = glm::normalize(face->rotation() * Vec3(-1, 0, 0));
    EXPECT_GT(glm::dot(front, glm::normalize(camera->node().position() - face->position())), 0.7f);
}

// Running, the camera sees the character from behind: hardly any of its face shows (the
// tops of its eyes at most). At the finish it jumps, turns round to the camera and the face
// fills part of the frame.
TEST_F(Drawing, AtTheFinishTheCharacterTurnsItsFaceToTheCamera) {
    TestSupport::Fixture fx(TestSupport::OneLevel(2, 8));
    fx.runtime().drawn = true;
    fx.runtime().input.SetScreen(kWidth, kHeight);
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(2);
    TestSupport::RemoveBlocks(fx.scene());
    Project::Flow::GameManager::instance()->IsPlay();
    ASSERT_TRUE(fx.FramesUntil([] { return Project::Player::PlayerMove::instance()->isRun; }, 200));
    // The interface covers the character in the game (the menu, later the finish panel);
    // here the world alone is looked at.
    for (Node* root : fx.scene().roots())
        if (root->name() == "Canvas") root->SetActive(false);
    fx.Frames(20);
    using Project::Player::PlayerBehavior;
    Node* face = PlayerBehavior::instance()->node().FindInChildren("Face");
    ASSERT_NE(face, nullptr);
    const int running = FacePixels(renderer, *face, fx.scene());
    ASSERT_TRUE(fx.FramesUntil(
        [] { return PlayerBehavior::instance()->ending() == PlayerBehavior::Ending::Finish; },
        3000));
    fx.Frames(180);
    const int finish = FacePixels(renderer, *face, fx.scene());
    // Measured: about 45 pixels from behind, 180 facing the camera.
    EXPECT_GT(finish, 100) << "eyes and mouth in view";
    EXPECT_GT(finish, 2 * running) << "from behind, running: " << running;
}

}  // namespace
