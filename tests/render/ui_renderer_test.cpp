// Tests of the interface renderer: the quads built for images (fill amount, nine-slice,
// shadows that shrink with small rects), for labels (shadow or halo by colour, inline
// pictures), the draw order and scale chain of a small scene, and a real GL draw of the
// game's finish panel (skipped where no OpenGL ES 3 context can be made).
#include "render/ui_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "game/scene/icons.h"
#include "game/scoring/gem.h"
#include "support/game_fixture.h"

namespace Render {
namespace {

using Engine::Color;
using Engine::Image;
using Engine::Label;
using Engine::Mat4;
using Engine::Vec2;

struct Bounds {
    Vec2 min{1e9f}, max{-1e9f};
};

Bounds BoundsOf(const std::vector<UiVertex>& v, size_t from = 0, size_t to = SIZE_MAX) {
    Bounds b;
    for (size_t i = from; i < std::min(to, v.size()); ++i) {
        b.min = glm::min(b.min, Vec2(v[i].x, v[i].y));
        b.max = glm::max(b.max, Vec2(v[i].x, v[i].y));
    }
    return b;
}

class UiMeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(res_.Init(error)) << error;
        for (const auto& icon : Project::SceneData::Icons())
            res_.sprites.SetPicture(icon.name, icon.picture);
        res_.sprites.Prepare();
    }
    std::vector<UiVertex> DrawImage(const std::string& sprite, Vec2 size, float fill = 1,
                                    Color color = {1, 1, 1, 1}) {
        Image image;
        image.sprite = sprite;
        image.fillAmount = fill;
        image.color = color;
        std::vector<UiVertex> out;
        UiMesh(res_).AddImage(image, Mat4(1), size, Vec2(0.5f), out);
        return out;
    }
    std::vector<UiVertex> DrawLabel(const std::string& text, Color color) {
        Label label;
        label.text = text;
        label.fontSize = 80;
        label.color = color;
        std::vector<UiVertex> out;
        UiMesh(res_).AddLabel(label, Mat4(1), Vec2(600, 120), Vec2(0.5f), out);
        return out;
    }

    UiResources res_;
};

TEST_F(UiMeshTest, FillAmountShowsTheLeftPartOfThePicture) {
    // A bar 400 x 40 about its centre: half filled ends at its middle, with round ends.
    const std::vector<UiVertex> half = DrawImage("bar_round", Vec2(400, 40), 0.5f);
    ASSERT_FALSE(half.empty());
    Bounds b = BoundsOf(half);
    EXPECT_FLOAT_EQ(b.min.x, -200);
    EXPECT_FLOAT_EQ(b.max.x, 0);
    EXPECT_FLOAT_EQ(b.min.y, -20);
    EXPECT_FLOAT_EQ(b.max.y, 20);
    // Barely filled: still cut exactly at the fill, never beyond it.
    EXPECT_FLOAT_EQ(BoundsOf(DrawImage("bar_round", Vec2(400, 40), 0.02f)).max.x, -192);
    EXPECT_FLOAT_EQ(BoundsOf(DrawImage("bar_round", Vec2(400, 40), 7)).max.x, 200);

    // A plain picture is cut with its texture: a quarter of the star's cell.
    const std::vector<UiVertex> star = DrawImage("star", Vec2(200, 200), 0.25f);
    ASSERT_EQ(star.size(), 6u);
    EXPECT_FLOAT_EQ(BoundsOf(star).max.x, -50);
    const Sprite& cell = res_.sprites.Find("star");
    float maxU = 0;
    for (const UiVertex& v : star)
        maxU = std::max(maxU, v.u);
    EXPECT_NEAR(maxU, cell.uvTopLeft.x + 0.25f * (cell.uvBottomRight.x - cell.uvTopLeft.x), 1e-6);

    for (float empty : {0.0f, -1.0f})
        EXPECT_TRUE(DrawImage("star", Vec2(200), empty).empty());
    EXPECT_TRUE(DrawImage("", Vec2(200)).empty());
    EXPECT_TRUE(DrawImage("star", Vec2(200), 1, {1, 1, 1, 0}).empty());
}

TEST_F(UiMeshTest, SlicedPanelsKeepCornersAndShrinkTheirShadowWithSmallRects) {
    const Sprite& panel = res_.sprites.Find("panel_round");
    const float outset = panel.outset * panel.refPerPixel;
    const std::vector<UiVertex> big = DrawImage("panel_round", Vec2(900, 1180));
    EXPECT_EQ(big.size(), 9u * 6);
    Bounds b = BoundsOf(big);
    EXPECT_FLOAT_EQ(b.min.x, -450 - outset);
    EXPECT_FLOAT_EQ(b.max.y, 590 + outset);
    // The corner quad is exactly the border wide, whatever the panel's size.
    EXPECT_FLOAT_EQ(big[1].x - big[0].x, panel.border * panel.refPerPixel);

    // A panel popping in at 40 x 40: corners and shadow scale down together.
    Bounds small = BoundsOf(DrawImage("panel_round", Vec2(40, 40)));
    const float inside = (panel.border - panel.outset) * panel.refPerPixel;
    const float k = 40 / (2 * inside);
    EXPECT_NEAR(small.min.x, -20 - outset * k, 1e-4);
    EXPECT_NEAR(small.max.x, 20 + outset * k, 1e-4);
}

TEST_F(UiMeshTest, LightTextCastsAShadowAndDarkTextGetsAHalo) {
    const std::vector<UiVertex> white = DrawLabel("Next", {1, 1, 1, 1});
    ASSERT_EQ(white.size(), 4u * 6);
    for (const UiVertex& v : white) {
        EXPECT_EQ(v.mode, 1);
        EXPECT_EQ(v.halo, 0);
        EXPECT_GT(v.shadowV, 0);
    }
    const std::vector<UiVertex> ink = DrawLabel("Next", {0.16f, 0.13f, 0.3f, 1});
    for (const UiVertex& v : ink)
        EXPECT_GT(v.halo, 0);

    // An inline gem is a picture in the gem's colour, after the text before it.
    const std::vector<UiVertex> bonus = DrawLabel("+5<sprite=gem>", {0.16f, 0.13f, 0.3f, 1});
    ASSERT_EQ(bonus.size(), 3u * 6);
    const UiVertex& gem = bonus.back();
    EXPECT_EQ(gem.mode, 0);
    EXPECT_GT(gem.b, gem.r);
    const Bounds five = BoundsOf(bonus, 6, 12);
    EXPECT_GT(BoundsOf(bonus, 12).min.x, (five.min.x + five.max.x) / 2);
}

// A canvas with a backdrop, a half-scale panel holding a button, and two things not drawn.
void BuildSmallScene(Engine::Scene& scene) {
    Engine::Node& canvas = scene.CreateNode("Canvas");
    canvas.Add<Engine::Canvas>();
    auto add = [&](const std::string& name, Engine::Node& parent, Vec2 size,
                   const std::string& sprite) -> Engine::Node& {
        Engine::Node& n = scene.CreateNode(name, &parent);
        n.Add<Engine::RectNode>().sizeDelta = size;
        n.Add<Image>().sprite = sprite;
        return n;
    };
    add("Backdrop", canvas, Vec2(1080, 1920), "white");
    Engine::Node& panel = add("Panel", canvas, Vec2(800, 800), "white");
    panel.SetLocalScale(Engine::Vec3(0.5f, 0.5f, 1));
    add("Button", panel, Vec2(400, 200), "white");
    add("Hidden", canvas, Vec2(100, 100), "white").SetActive(false);
    add("Disabled", canvas, Vec2(100, 100), "white").Get<Image>()->SetEnabled(false);
}

TEST_F(UiMeshTest, DrawsActiveImagesInTreeOrderThroughTheScaleChain) {
    TestSupport::Fixture world(BuildSmallScene);
    world.runtime().input.SetScreen(540, 960);  // half the reference canvas
    world.Load(0);
    world.Frames(1);
    const std::vector<UiVertex> v = UiMesh(res_).Build(world.scene());
    ASSERT_EQ(v.size(), 3u * 6);
    const Bounds backdrop = BoundsOf(v, 0, 6), panel = BoundsOf(v, 6, 12),
                 button = BoundsOf(v, 12, 18);
    EXPECT_EQ(backdrop.min, Vec2(0, 0));
    EXPECT_EQ(backdrop.max, Vec2(540, 960));
    // 800 units at the canvas's 0.5 and the panel's 0.5; the button follows both.
    EXPECT_EQ(panel.max - panel.min, Vec2(200, 200));
    EXPECT_EQ(button.max - button.min, Vec2(100, 50));
    EXPECT_EQ((button.min + button.max) * 0.5f, Vec2(270, 480));
    // What is drawn is where the hit test looks.
    const auto rect = Engine::ScreenRectOf(*world.scene().Find("Button"));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->min, button.min);
    EXPECT_EQ(rect->max, button.max);
}

// Asked to, Build leaves out a plain picture over the whole screen and says where it stood
// and how it dims what lies under it; a part of the screen, a part-filled, a turned or a
// faded-out one is drawn as ever.
TEST_F(UiMeshTest, FoldsOnlyAShadeOverTheWholeScreen) {
    TestSupport::Fixture world(BuildSmallScene);
    world.runtime().input.SetScreen(540, 960);
    world.Load(0);
    world.Frames(1);
    Engine::Node& backdrop = *world.scene().Find("Backdrop");
    backdrop.Get<Image>()->color = {0.2f, 0.1f, 0.3f, 0.6f};
    std::vector<FoldedShade> folded;
    std::vector<UiVertex> v = UiMesh(res_).Build(world.scene(), &folded);
    EXPECT_EQ(v.size(), 2u * 6) << "the panel and its button";
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].vertex, 0u);
    EXPECT_FLOAT_EQ(folded[0].dim.keep, 0.4f);
    EXPECT_FLOAT_EQ(folded[0].dim.add.x, 0.2f * 0.6f);
    EXPECT_FLOAT_EQ(folded[0].dim.add.z, 0.3f * 0.6f);
    EXPECT_EQ(UiMesh(res_).Build(world.scene()).size(), 3u * 6) << "not asked";

    const std::function<void(Engine::Node&)> unfit[] = {
        [](Engine::Node& b) { b.Get<Engine::RectNode>()->sizeDelta = Vec2(1000, 1920); },
        [](Engine::Node& b) { b.Get<Image>()->fillAmount = 0.5f; },
        [](Engine::Node& b) { b.SetLocalRotation(Engine::AngleAxis(5, Engine::Vec3(0, 0, 1))); },
        [](Engine::Node& b) { b.Get<Image>()->color.a = 0; },
    };
    for (size_t i = 0; i < std::size(unfit); ++i) {
        TestSupport::Fixture other(BuildSmallScene);
        other.runtime().input.SetScreen(540, 960);
        other.Load(0);
        unfit[i](*other.scene().Find("Backdrop"));
        other.Frames(1);
        folded.clear();
        v = UiMesh(res_).Build(other.scene(), &folded);
        EXPECT_TRUE(folded.empty()) << "case " << i;
        EXPECT_EQ(v.size(), UiMesh(res_).Build(other.scene()).size()) << "case " << i;
    }
}

// A canvas of labels: a title, fine print in the regular face beside bold text in one label,
// and a hidden panel's label with letters no other label has.
void BuildLabelScene(Engine::Scene& scene) {
    Engine::Node& canvas = scene.CreateNode("Canvas");
    canvas.Add<Engine::Canvas>();
    auto add = [&](const std::string& name, Engine::Node& parent, const std::string& text) {
        Engine::Node& n = scene.CreateNode(name, &parent);
        n.Add<Engine::RectNode>().sizeDelta = Vec2(300, 100);
        n.Add<Label>().text = text;
        return std::ref(n);
    };
    add("Title", canvas, "Squash Dash");
    add("Mixed", canvas, "<size=30>fine print</size><br>BOLD 123");
    Engine::Node& hidden = add("Hidden", canvas, "xyz?").get();
    hidden.SetActive(false);
}

// Painting ahead of the first frame covers every label, also those a later frame shows: no
// frame rasterises a glyph of the scene as it was loaded.
TEST_F(UiMeshTest, GlyphsPaintedAheadServeEveryLabelOfTheScene) {
    const struct {
        const char* what;
        void (*build)(Engine::Scene&);
        const char* reveal;  // a node activated after the first frame, if any
    } cases[] = {
        {"labels of both faces, one hidden", BuildLabelScene, "Hidden"},
        {"the game's menu", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiResources res;
        std::string error;
        ASSERT_TRUE(res.Init(error)) << error;
        std::optional<TestSupport::Fixture> world;
        if (c.build)
            world.emplace(c.build);
        else
            world.emplace();
        world->runtime().input.SetScreen(540, 960);
        world->Load(0);
        res.PaintGlyphsOf(world->scene());
        EXPECT_TRUE(res.glyphs.dirty());
        res.glyphs.ClearDirty();
        world->Frames(1);
        EXPECT_FALSE(UiMesh(res).Build(world->scene()).empty());
        EXPECT_FALSE(res.glyphs.dirty()) << "the first frame rasterised a glyph";
        if (c.reveal) {
            world->scene().Find(c.reveal)->SetActive(true);
            world->Frames(1);
            UiMesh(res).Build(world->scene());
            EXPECT_FALSE(res.glyphs.dirty()) << "showing " << c.reveal << " rasterised a glyph";
        }
    }
}

// --- Drawing with GL -------------------------------------------------------------------

// An OpenGL ES 3 context on Mesa's surfaceless EGL platform with an offscreen framebuffer.
// libEGL is opened at run time, so the tests build and skip where it is missing.
class OffscreenContext {
  public:
    OffscreenContext(int width, int height) : width_(width), height_(height) {
        egl_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!egl_) {
            why_ = "libEGL.so.1 cannot be opened";
            return;
        }
        if (!Open()) return;
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok_) why_ = "the offscreen framebuffer is incomplete";
    }
    ~OffscreenContext() {
        if (context_ != EGL_NO_CONTEXT) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteRenderbuffers(1, &colour_);
            fn<PFNEGLMAKECURRENTPROC>("eglMakeCurrent")(display_, EGL_NO_SURFACE, EGL_NO_SURFACE,
                                                        EGL_NO_CONTEXT);
            fn<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext")(display_, context_);
        }
        // The display stays initialised and libEGL loaded: terminating unloads the driver,
        // which leaves its process-wide allocations unreachable (a leak report at exit).
    }
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    /// RGBA of the pixel at (x, y), origin bottom left.
    std::array<int, 4> Pixel(int x, int y) const {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<unsigned char> Pixels() const {
        std::vector<unsigned char> out(static_cast<size_t>(width_ * height_) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

  private:
    template <class F>
    F fn(const char* name) const {
        return reinterpret_cast<F>(dlsym(egl_, name));
    }
    bool Open() {
        auto getProc = fn<PFNEGLGETPROCADDRESSPROC>("eglGetProcAddress");
        auto initialize = fn<PFNEGLINITIALIZEPROC>("eglInitialize");
        auto bindApi = fn<PFNEGLBINDAPIPROC>("eglBindAPI");
        auto choose = fn<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig");
        auto create = fn<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
        auto makeCurrent = fn<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
        why_ = "libEGL lacks a function";
        if (!getProc || !initialize || !bindApi || !choose || !create || !makeCurrent) return false;
        auto platformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
        why_ = "no surfaceless EGL display";
        if (!platformDisplay) return false;
        display_ = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !initialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        bindApi(EGL_OPENGL_ES_API);
        // The framebuffer is our own, so any config will do; none at all is fine too.
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = EGL_NO_CONFIG_KHR;
        EGLint count = 0;
        if (!choose(display_, configAttribs, &config, 1, &count) || count == 0)
            config = EGL_NO_CONFIG_KHR;
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = create(display_, config, EGL_NO_CONTEXT, contextAttribs);
        why_ = "cannot create or bind an OpenGL ES 3 context";
        if (context_ == EGL_NO_CONTEXT) return false;
        return makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }

    int width_, height_;
    void* egl_ = nullptr;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint fbo_ = 0, colour_ = 0;
    bool ok_ = false;
    std::string why_;
};

float Luminance(const std::array<int, 4>& p) {
    return (0.299f * static_cast<float>(p[0]) + 0.587f * static_cast<float>(p[1]) +
            0.114f * static_cast<float>(p[2])) /
           255;
}

TEST(UiRendererTest, DrawsTheFinishPanelAsAPlayerSeesIt) {
    constexpr int kW = 270, kH = 480;
    OffscreenContext gl(kW, kH);
    if (!gl.ok()) GTEST_SKIP() << "no offscreen OpenGL ES 3: " << gl.why();
    UiRenderer ui;
    std::string error;
    ASSERT_TRUE(ui.Init(error)) << error;
    for (const auto& icon : Project::SceneData::Icons())  // as every backend that draws does
        ui.SetPicture(icon.name, icon.picture);

    TestSupport::Fixture game;
    game.runtime().input.SetScreen(kW, kH);
    game.Load(0);
    game.Frames(5);
    ASSERT_NE(Project::Scoring::Gem::instance(), nullptr);
    Project::Scoring::Gem::instance()->OnFinishPanel();
    game.Frames(120);

    auto draw = [&] {
        glClearColor(0.5f, 0.8f, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.Draw(game.scene(), kW, kH);
        return gl.Pixels();
    };
    const std::vector<unsigned char> first = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(ui.lastQuadCount(), 20);
    EXPECT_EQ(draw(), first) << "the same scene draws the same pixels";

    const auto rectOf = [&](const char* name) {
        const Engine::Node* node = game.scene().Find(name);
        EXPECT_NE(node, nullptr) << name;
        auto rect = node ? Engine::ScreenRectOf(*node) : std::nullopt;
        EXPECT_TRUE(rect) << name;
        return rect.value_or(Engine::ScreenRect{});
    };
    const auto at = [&](const Engine::ScreenRect& r, float fx, float fy) {
        return gl.Pixel(static_cast<int>(r.min.x + r.size().x * fx),
                        static_cast<int>(r.min.y + r.size().y * fy));
    };
    // The window is cream; the backdrop darkens the world around it.
    const Engine::ScreenRect window = rectOf("FinishWindow");
    const auto cream = at(window, 0.06f, 0.5f);
    EXPECT_GT(cream[0], 230);
    EXPECT_GT(cream[2], 200);
    EXPECT_LT(Luminance(gl.Pixel(2, 2)), 0.5f);
    // The Next button is green.
    const auto next = at(rectOf("BtnNext"), 0.1f, 0.5f);
    EXPECT_GT(next[1], next[0] + 60);
    EXPECT_GT(next[1], next[2] + 30);
    // The title is dark ink on the cream: both show inside its rect.
    const Engine::ScreenRect title = rectOf("FinishTitle");
    float darkest = 1, lightest = 0;
    for (int y = static_cast<int>(title.min.y); y < static_cast<int>(title.max.y); ++y)
        for (int x = static_cast<int>(title.min.x); x < static_cast<int>(title.max.x); x += 2) {
            const float l = Luminance(gl.Pixel(x, y));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    EXPECT_LT(darkest, 0.3f);
    EXPECT_GT(lightest, 0.9f);
    // A gold star stands in the middle slot.
    const auto star = at(rectOf("Star1"), 0.5f, 0.5f);
    EXPECT_GT(star[0], 200);
    EXPECT_LT(star[2], 120);
}

// A renderer that painted ahead of Init, with pictures set both before and after, draws the
// same frame as one that paints everything when the frame needs it.
TEST(UiRendererTest, PaintingAheadDrawsTheSameFrame) {
    constexpr int kW = 270, kH = 480;
    OffscreenContext gl(kW, kH);
    if (!gl.ok()) GTEST_SKIP() << "no offscreen OpenGL ES 3: " << gl.why();
    TestSupport::Fixture game;
    game.runtime().input.SetScreen(kW, kH);
    game.Load(0);
    const auto& icons = Project::SceneData::Icons();
    ASSERT_GT(icons.size(), 2u);

    UiRenderer onDemand, ahead;
    for (const auto& icon : icons)
        onDemand.SetPicture(icon.name, icon.picture);
    for (size_t i = 0; i < icons.size() / 2; ++i)
        ahead.SetPicture(icons[i].name, icons[i].picture);
    ahead.Paint(game.scene());
    for (size_t i = icons.size() / 2; i < icons.size(); ++i)
        ahead.SetPicture(icons[i].name, icons[i].picture);
    std::string error;
    ASSERT_TRUE(onDemand.Init(error)) << error;
    ASSERT_TRUE(ahead.Init(error)) << error;

    game.Frames(5);
    auto draw = [&](UiRenderer& ui) {
        glClearColor(0.5f, 0.8f, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.Draw(game.scene(), kW, kH);
        return gl.Pixels();
    };
    const std::vector<unsigned char> expected = draw(onDemand);
    EXPECT_GT(onDemand.lastQuadCount(), 10);
    const std::vector<unsigned char> drawn = draw(ahead);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(drawn.size(), expected.size());
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (int d = std::abs(drawn[i] - expected[i]); d > worst) {
            worst = d;
            worstAt = i;
        }
    // Glyphs may lie elsewhere in their atlas; the same texels sampled the same way.
    EXPECT_LE(worst, 2) << "at pixel " << worstAt / 4 << " of " << kW << " x " << kH;
}

}  // namespace
}  // namespace Render
