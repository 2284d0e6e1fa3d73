/*
 * Feeds a session's state, value by value in a fixed order, through one running hash. StateHash
 * walks the scene depth first, then takes the clock, the game's singletons, the store and the
 * counts of sounds and vibrations; StateHashText prints the result. Every step builds on the hash
 * so far, so reordering or adding values gives an unchanged state another number.
 */
#include "app/state_hash.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

#include "game/player/fever_meter.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"

namespace Project::App {

using namespace Engine;

namespace {

// 64-bit FNV-1a over the bytes of each value in turn.
class Hasher {
  public:
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= bytes[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    // The length goes in first so that neighbouring texts cannot run together: name "ab" with tag
    // "c" feeds other bytes than "a" with "bc".
    void Text(std::string_view text) {
        Int(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    void Int(int64_t value) { Bytes(&value, sizeof value); }
    // Floats by their bits: a change in the last place is a change. (The web build's
    // standard library has no std::bit_cast.)
    void Float(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Widened to eight bytes, the upper four zero. By bits, 0.0 and -0.0 count as different.
        Int(bits);
    }
    void Double(double value) { Bytes(&value, sizeof value); }
    void Vector(Vec3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

void HashNode(const Node& n, Hasher& h) {
    h.Text(n.name());
    h.Text(n.tag());
    h.Int(n.activeSelf());
    h.Vector(n.localPosition());
    const Quat q = n.localRotation();
    h.Float(q.w);
    h.Float(q.x);
    h.Float(q.y);
    h.Float(q.z);
    h.Vector(n.localScale());
    // The child count marks where a subtree ends, so a node moved from child to sibling changes
    // the bytes fed.
    h.Int(static_cast<int64_t>(n.children().size()));
    for (const Node* child : n.children())
        HashNode(*child, h);
}

}  // namespace

uint64_t StateHash(const Session& s) {
    Hasher h;
    const Runtime& rt = *s.runtime;
    const Scene& scene = s.runner->scene();
    h.Int(static_cast<int64_t>(scene.roots().size()));
    for (const Node* root : scene.roots())
        HashNode(*root, h);

    h.Double(rt.time.time());
    h.Double(rt.time.realtime());
    h.Float(rt.time.timeScale());
    h.Int(rt.time.frameCount());

    const auto* score = Scoring::Score::instance();
    const auto* meter = Player::FeverMeter::instance();
    const auto* gem = Scoring::Gem::instance();
    const auto* player = Player::PlayerBehavior::instance();
    const auto* move = Player::PlayerMove::instance();
    // An absent singleton feeds -1, or 0 for the floats and the flag, so the count of values here
    // stays the same.
    h.Int(score ? score->Stack() : -1);
    h.Int(meter ? meter->feverStack() : -1);
    h.Int(gem ? gem->Length() : -1);
    h.Int(gem ? gem->bonus : -1);
    h.Int(player ? player->HP() : -1);
    h.Float(player ? player->sizeY() : 0);
    h.Float(player ? player->sizeZ() : 0);
    h.Int(player && player->fever);
    h.Float(move ? move->Speed() : 0);
    h.Int(move ? static_cast<int64_t>(move->listpos.size()) : -1);

    for (const auto& [key, value] : rt.store().All()) {
        h.Text(key);
        // The index of the held type keeps the number 5 apart from the text "5".
        h.Int(static_cast<int64_t>(value.index()));
        if (const auto* number = std::get_if<int32_t>(&value))
            h.Int(*number);
        else
            h.Text(std::get<std::string>(value));
    }
    h.Int(rt.audio.plays);
    h.Int(rt.haptics.count());
    return h.value();
}

std::string StateHashText(const Session& s) {
    char text[17];
    // Sixteen digits, padded with zeros, and the closing null fill the 17 bytes exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StateHash(s)));
    return text;
}

}  // namespace Project::App
