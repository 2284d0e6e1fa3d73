// Media models: animator parameters, materials and renderers, particle effects, audio
// sources and vibration.
//
// The engine holds the state of these; a platform backend turns it into pixels and sound
// by reading the same state that tests read. Nothing here calls a platform API. A backend
// notices what started since it last looked through counters that only grow:
// AudioSource::playSerial, ParticleEffect::plays, Haptics::count.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/node.h"

namespace Engine {

// --- Animation -------------------------------------------------------------------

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

// --- Rendering --------------------------------------------------------------------

/// How a renderer shades a material: lit by the scene's light, the translucent ghost look
/// (a fixed see-through alpha with a bright rim, whatever the colour's alpha), or the flat
/// colour with no light at all.
enum class Shader { Lit, Ghost, Unlit };

/// A procedural pattern a renderer paints over a material's colour in `patternColor`. It is
/// laid out in the node's own units (so it runs on across the meshes of one node and
/// stretches with the node's scale), repeating every `patternScale` units:
///   Stripes   bands across `patternDirection`
///   Spots     round dots scattered over the surface
///   Gradient  from `color` to `patternColor` along `patternDirection`, over the mesh
///   Bricks    courses of bricks with mortar lines in patternColor
///   Glass     panes in frames of patternColor, with a sheen
///   Hedge     leafy clumps, patternColor in the shade
///   Steel     plates with seams and rivets
///   Planks    boards with seams and grain
///   Checker   squares of the two colours
///   Chevrons  arrow heads pointing along `patternDirection`
enum class Pattern {
    None,
    Stripes,
    Spots,
    Gradient,
    Bricks,
    Glass,
    Hedge,
    Steel,
    Planks,
    Checker,
    Chevrons
};

/// A material: shared between renderers unless a renderer makes its own instance (a copy
/// keeps every field).
struct Material {
    std::string name;
    Color color;
    Shader shader = Shader::Lit;
    Pattern pattern = Pattern::None;
    Color patternColor{1, 1, 1, 1};
    /// Node units of one repeat of the pattern.
    float patternScale = 1;
    /// Node-local direction the pattern runs along (stripes, gradient, chevrons).
    Vec3 patternDirection{0, 1, 0};
    /// Strength of the highlights, 0 (chalk) to 1 (polished metal).
    float specular = 0.22f;
    /// 0 is lit by the scene's light; 1 shows the colour as it is (a glowing rim).
    float emission = 0;
    /// Pulses per second of a glowing outline round the shape (a warning); 0 for none.
    float pulse = 0;
    /// A thin dark line round the shape's silhouette (off for flat details that lie on
    /// another surface).
    bool outline = true;
};
using MaterialRef = std::shared_ptr<Material>;

/// A new shared material.
inline MaterialRef MakeMaterial(std::string name, Color color = {}) {
    return std::make_shared<Material>(Material{std::move(name), color});
}

/// What mesh renderers and skinned mesh renderers share: their list of materials.
class Renderer : public Component {
public:
    /// The materials in slot order; a slot may be shared with other renderers.
    const std::vector<MaterialRef>& materials() const { return materials_; }
    /// Replaces the whole list (all slots shared with whoever passed them).
    void SetMaterials(std::vector<MaterialRef> materials);
    /// Puts `material` (shared, not copied) into the first slot, adding the slot when the
    /// list is empty.
    void SetMaterial(MaterialRef material);
    /// The first material, or null when there is none.
    const MaterialRef& material() const;
    /// The renderer's own copy of the material in slot `index`, made on first use, so that
    /// changing its colour leaves the shared material alone. A slot that SetMaterial or
    /// SetMaterials filled again is copied again on next use. Slots missing up to `index`
    /// are filled with new white materials of the renderer's own.
    MaterialRef MaterialInstance(int index = 0);

private:
    std::vector<MaterialRef> materials_;
    std::vector<char> owned_;  // per slot: the material is this renderer's own copy
};

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Cone, Custom };

/// A static mesh to draw at the node: a basic shape, or the game's own `mesh` for Custom, of
/// `meshSize` (node-local units, before the node's scale) centred at `meshOffset` and turned
/// by `meshRotation` about that centre.
class MeshRenderer : public Renderer {
public:
    MeshShape shape = MeshShape::Box;
    Vec3 meshSize{1, 1, 1};
    Vec3 meshOffset{0, 0, 0};
    /// The mesh's own turn within the node (a spin that leaves the node and its colliders
    /// alone).
    Quat meshRotation = Identity();
    /// The node axis a capsule, cylinder or cone runs along (0 x, 1 y, 2 z); -1 picks the
    /// longest axis of meshSize for a capsule or cylinder and y for a cone.
    int meshAxis = -1;
    /// What a Custom shape draws (drawn as a box when empty).
    MeshRef mesh;
};

/// The animated figure of a character: a skinned mesh posed by the node's Animator. Its
/// size and offset give the figure's bounds in node-local units. A figure with bones is
/// drawn as one basic shape per bone, carried by the bone's node (so posing the figure is
/// moving those nodes) in the material of the bone's slot; one without bones as a pair of
/// round feet in its bounds.
class SkinnedMeshRenderer : public Renderer {
public:
    struct Bone {
        NodeRef node;
        MeshShape shape = MeshShape::Sphere;
        /// Bone-local size and centre of the shape.
        Vec3 size{1, 1, 1};
        Vec3 offset{0, 0, 0};
        /// The material slot the shape is drawn in (slot 0 takes the body colour).
        int materialSlot = 0;
    };
    Vec3 meshSize{1, 2, 1};
    Vec3 meshOffset{0, 1, 0};
    std::string meshName;
    std::vector<Bone> bones;
};

// --- Particles ----------------------------------------------------------------------

/// A particle effect: `burst` particles of `color` that live `duration` seconds of game time.
/// They start within `emitBox` (half extents, node-local) round the node, fly out at about
/// `speed` units a second, up and outwards, and fall with `gravity`.
class ParticleEffect : public Component {
public:
    /// Cubes tumble; flakes are flat squares that flutter down slowly (confetti).
    enum class Look { Cubes, Flakes };

    /// Plays by itself when created (a copied template plays at once).
    bool playOnAwake = true;
    /// Seconds of game time one play lasts; 0 or less plays until Stop.
    float duration = 1;
    Color color;
    int burst = 10;
    Look look = Look::Cubes;
    /// When not empty, each particle takes one of these colours instead of `color`.
    std::vector<Color> palette;
    Vec3 emitBox{0, 0, 0};
    float speed = 4.75f;
    float gravity = 4;
    /// Edge of one particle, world units.
    float size = 0.29f;

    /// Starts the effect from its beginning, also while it plays.
    void Play();
    /// Ends the effect at once.
    void Stop();
    /// Played and neither stopped nor past its duration.
    bool isPlaying() const;
    /// Plays so far.
    int plays() const { return plays_; }
    /// Game time (Time::time, seconds) of the last Play.
    double playStartedAt() const { return startedAt_; }

    void Awake() override;

private:
    bool playing_ = false;
    int plays_ = 0;
    double startedAt_ = 0;
};

// --- Audio --------------------------------------------------------------------------

/// A sound: mono 16-bit samples at `sampleRate` samples per second.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;
    /// Length in seconds at normal pitch.
    float length() const;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Plays one clip at a time. Time runs in real time (Time::realtime), so a paused game does
/// not stop a sound.
class AudioSource : public Component {
public:
    AudioClipRef clip;
    /// Playback speed: 2 plays the clip in half its length. Read when Play is called.
    float pitch = 1;

    /// Starts `clip` from its beginning at `pitch`, cutting off whatever this source played.
    /// Without a clip nothing plays and nothing is counted.
    void Play();
    /// Silences the source at once.
    void Stop();
    /// True until the played clip's length / pitch seconds of real time have passed since
    /// Play, unless stopped; a non-positive pitch plays nothing.
    bool isPlaying() const;

    /// Plays so far.
    int plays() const { return plays_; }
    /// Real time (Time::realtime, seconds) of the last Play.
    double playStartedAt() const { return startedAt_; }
    /// Stamp of the last Play: larger than the stamp of any earlier play of any source of
    /// the runtime, 0 before the first. A mixer starts what it has not seen yet.
    uint64_t playSerial() const { return serial_; }
    /// The clip and pitch of the last Play, as the mixer should play them.
    const AudioClipRef& playingClip() const { return playingClip_; }
    float playingPitch() const { return playingPitch_; }

private:
    AudioClipRef playingClip_;
    float playingPitch_ = 1;
    bool playing_ = false;
    int plays_ = 0;
    double startedAt_ = 0;
    uint64_t serial_ = 0;
};

/// Runtime-wide sound counters (they outlive scene loads).
class Audio {
public:
    /// Sounds started by any AudioSource::Play.
    int plays = 0;
    /// A new play stamp, larger than every one before.
    uint64_t NextSerial() { return ++serial_; }

private:
    uint64_t serial_ = 0;
};

// --- Vibration --------------------------------------------------------------------------

/// The device's vibrator: the platform's standard short vibration on each request.
class Haptics {
public:
    /// Asks for one standard short vibration.
    void Vibrate() { ++count_; }
    /// Vibrations requested so far; a backend vibrates once for each new one.
    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace Engine
