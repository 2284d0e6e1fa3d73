/*
 * Turns a recorded run into the text of a link and back. MakeLink has Encode pass the header and
 * then each frame through an Encoder, and SealedLink wraps the result in the version byte, the
 * check and base64url; ReadLink undoes those layers in reverse order and hands the inner bytes to
 * Decode. Both directions start from a fresh Models and must make the same choices in the same
 * order, because each adaptively coded bit moves a probability that later bits depend on. A change
 * of order, model or starting value on one side must therefore be made on the other, and it
 * changes how links already sent are read. RecordingText stands apart and prints a recording as
 * script lines.
 */
#include "app/share_link.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace Project::App {

using Platform::InputEvent;
using Platform::ScriptParse;

namespace {

// ---- The range coder: adaptive binary probabilities of 15 bits, renormalised a byte at a
// time, the low end carried into bytes already written (the scheme of LZMA's coder).

using Prob = uint16_t;
constexpr int kProbBits = 15;  // fine enough that a near-certain choice costs ~0.001 bit
constexpr Prob kProbHalf = 1 << (kProbBits - 1);
// A step covers 1/32 of the way to the end: from 16384, a 0 leads to 16896 and a 1 to 15872.
// Rounding down keeps a probability between 31 and 32737, so neither bit is ever left with an
// empty share of the range.
constexpr int kAdapt = 5;  // how fast a probability follows what it sees
// Normalize keeps range_ at or above this, so range_ >> kProbBits is at least 512 and a bound
// cannot come out as zero.
constexpr uint32_t kTop = 1u << 24;

// low_ is the bottom of the interval still open and range_ its width. Each bit keeps one part of
// the interval, the likelier bit the larger part, and bytes leave from the top of low_ once no
// later carry can alter them.
class Encoder {
  public:
    // p is the chance of a 0, in 1/32768ths. A 0 keeps the part below bound and a 1 the part above
    // it; p moves only after it has been used, as in Decoder::Bit, so both sides split the range
    // alike.
    void Bit(Prob& p, int bit) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        if (bit == 0) {
            range_ = bound;
            p = static_cast<Prob>(p + (((1 << kProbBits) - p) >> kAdapt));
        } else {
            // The sum can pass 32 bits, which is why low_ has 64: bit 32 is the carry that
            // ShiftLow adds to the bytes held back.
            low_ += bound;
            range_ -= bound;
            p = static_cast<Prob>(p - (p >> kAdapt));
        }
        Normalize();
    }
    // `count` bits of `value`, high first, each as likely 0 as 1.
    void Direct(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            range_ >>= 1;
            if ((value >> i) & 1) low_ += range_;
            Normalize();
        }
    }
    std::string Finish() {
        // The held cache_ and the four bytes of low_ take five shifts to get out. Nothing may be
        // coded after this.
        for (int i = 0; i < 5; ++i)
            ShiftLow();
        return out_;
    }

  private:
    void Normalize() {
        // Below 2^24 a shift by 8 still fits in 32 bits, and each such shift moves exactly one
        // byte out here and one byte in at the decoder.
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }
    void ShiftLow() {
        // A top byte of 0xFF without a carry could still roll over to 0x00 and pass the carry on,
        // so it is merely counted in pending_. With any other top byte, or with the carry already
        // here, the held bytes are settled and can be written.
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t byte = cache_;
            // Writes cache_ first, then the held 0xFF bytes, each plus the carry: with a cache_ of
            // 0x12, a pending_ of 3 and a carry, 12 FF FF goes out as 13 00 00.
            do {
                out_.push_back(static_cast<char>(static_cast<uint8_t>(byte + carry)));
                byte = 0xFF;
            } while (--pending_ != 0);
            cache_ = static_cast<uint8_t>(static_cast<uint32_t>(low_) >> 24);
        }
        ++pending_;
        // The cast drops the carry and the 32-bit shift drops the top byte; both are already
        // accounted for in out_, cache_ or pending_.
        low_ = static_cast<uint32_t>(low_) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    // Counts cache_ itself and the 0xFF bytes waiting behind it. Starting at 1 with a cache_ of 0
    // makes the first byte written a zero, which the decoder's five-byte start shifts out of its
    // 32 bits again.
    uint64_t pending_ = 1;
    std::string out_;
};

// Mirrors Encoder with the same range_ at every step. code_ holds how far the coded number lies
// above the encoder's low_, so no carry has to be handled here.
class Decoder {
  public:
    explicit Decoder(std::string_view bytes) : in_(bytes) {
        for (int i = 0; i < 5; ++i)
            code_ = (code_ << 8) | Next();
    }
    int Bit(Prob& p) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        int bit;
        // The encoder put a 0 below bound and a 1 from bound upwards, so the comparison tells
        // which was written. The update of p must match Encoder::Bit exactly, or all that follows
        // is misread.
        if (code_ < bound) {
            range_ = bound;
            p = static_cast<Prob>(p + (((1 << kProbBits) - p) >> kAdapt));
            bit = 0;
        } else {
            code_ -= bound;
            range_ -= bound;
            p = static_cast<Prob>(p - (p >> kAdapt));
            bit = 1;
        }
        Normalize();
        return bit;
    }
    uint64_t Direct(int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            range_ >>= 1;
            int bit = 0;
            // The upper half stands for a 1, as in Encoder::Direct.
            if (code_ >= range_) {
                code_ -= range_;
                bit = 1;
            }
            value = (value << 1) | static_cast<uint64_t>(bit);
            Normalize();
        }
        return value;
    }
    // Bytes read beyond the end (the coder's last bytes are all it may need).
    bool Overran() const { return overrun_ > 4; }

  private:
    uint32_t Next() {
        if (at_ < in_.size()) return static_cast<uint8_t>(in_[at_++]);
        // Past the end the decoder is fed zeros and goes on producing values, so a caller must ask
        // Overran to notice a truncated stream.
        ++overrun_;
        return 0;
    }
    void Normalize() {
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | Next();
        }
    }

    std::string_view in_;
    size_t at_ = 0;
    size_t overrun_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint32_t code_ = 0;
};

// ---- Numbers: the count of binary digits in unary, then the digits below the top one (the
// first three of them adaptive, by count), as Elias's gamma code with learnt probabilities.

constexpr int kNumberDigits = 33;

// The position of the highest set bit, counted from 1: 0 gives 0, 1 gives 1 and 10 gives 4.
int BitWidth(uint64_t x) {
    int width = 0;
    for (; x != 0; x >>= 1)
        ++width;
    return width;
}  // numbers from 0 to 2^32 - 1 (the code counts from 1)

struct NumberModel {
    // length[i] is the chance that the unary count stops at i digits. top[digits] is a tree of
    // three levels whose nodes are numbered from 1, so its slot 0 stays unused.
    std::array<Prob, kNumberDigits + 1> length;
    std::array<std::array<Prob, 8>, kNumberDigits + 1> top;
    NumberModel() {
        length.fill(kProbHalf);
        for (auto& t : top)
            t.fill(kProbHalf);
    }
};

void PutNumber(Encoder& e, NumberModel& m, uint32_t value) {
    // Adding 1 gives even 0 a top digit, and 64 bits leave room for 2^32. For the value 9, x is
    // 1010 in binary and digits is 3: the count goes out as 1, 1, 1, 0, then the digits 0, 1, 0 at
    // nodes 1, 2 and 5.
    const uint64_t x = uint64_t{value} + 1;
    const int digits = BitWidth(x) - 1;
    for (int i = 0; i < digits; ++i)
        e.Bit(m.length[i], 1);
    if (digits < kNumberDigits) e.Bit(m.length[digits], 0);
    size_t node = 1;
    for (int i = digits - 1; i >= 0; --i) {
        const int bit = static_cast<int>((x >> i) & 1);
        if (digits - 1 - i < 3) {
            e.Bit(m.top[digits][node], bit);
            node = node * 2 + static_cast<size_t>(bit);
        } else {
            // Lower digits are close to random, so they go out at even odds and need no model.
            e.Direct(static_cast<uint64_t>(bit), 1);
        }
    }
}

// A number up to 2^33 - 2; the caller checks its range.
uint64_t GetNumber(Decoder& d, NumberModel& m) {
    int digits = 0;
    // The cap ends the count on a damaged stream of endless ones, before it could index past the
    // arrays. The result can still exceed 32 bits, so callers compare it in 64 bits before
    // narrowing it.
    while (digits < kNumberDigits && d.Bit(m.length[digits]))
        ++digits;
    uint64_t x = 1;
    size_t node = 1;
    for (int i = digits - 1; i >= 0; --i) {
        int bit;
        if (digits - 1 - i < 3) {
            bit = d.Bit(m.top[digits][node]);
            node = node * 2 + static_cast<size_t>(bit);
        } else {
            bit = static_cast<int>(d.Direct(1));
        }
        x = (x << 1) | static_cast<uint64_t>(bit);
    }
    return x - 1;
}

// Interleaves the signs so that small changes either way get small codes: 0, -1, 1, -2 become 0,
// 1, 2, 3. The result fits its 32 bits for any v in the range of int32_t.
uint32_t ZigZag(int64_t v) {
    return static_cast<uint32_t>(v >= 0 ? 2 * v : -2 * v - 1);
}
int64_t UnZigZag(uint64_t u) {
    return (u & 1) ? -static_cast<int64_t>((u + 1) / 2) : static_cast<int64_t>(u / 2);
}

// By copying, as the web build's standard library has no std::bit_cast.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float BitsFloat(uint64_t bits) {
    const auto word = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// A delta in whole milliseconds, as the window and the page step theirs.
float Milliseconds(int64_t ms) {
    // Dividing in double and rounding once to float gives one fixed float for each count, which
    // WholeMilliseconds relies on to know what the decoder will rebuild.
    return static_cast<float>(static_cast<double>(ms) / 1000.0);
}
std::optional<int64_t> WholeMilliseconds(float dt) {
    // Written as a negated range so that NaN is turned away too.
    if (!(dt >= 0 && dt <= 1)) return std::nullopt;
    const int64_t ms = std::llround(static_cast<double>(dt) * 1000.0);
    // Compares bits, so a delta counts as whole milliseconds only if it comes back exactly. 0.016
    // passes as 16; 1/60 rounds to 17, which is another float, and so it is sent as raw bits. A
    // negative zero fails here as well.
    if (FloatBits(Milliseconds(ms)) != FloatBits(dt)) return std::nullopt;
    return ms;
}

// The delta that a frame's whole milliseconds are coded against: the mean of the last eight
// (a display's frames jitter about their rate, so the mean guesses better than the last).
class DeltaGuess {
  public:
    // Fills all eight places with the header's delta, so the first guess is that delta rounded:
    // 1/60 gives 17 and a sum of 136.
    explicit DeltaGuess(float headerDt) {
        const int64_t ms = std::llround(static_cast<double>(headerDt) * 1000.0);
        last_.fill(ms);
        sum_ = ms * static_cast<int64_t>(last_.size());
    }
    // Adding 4 rounds to the nearest. After four frames of 16 the sum is 132 and the guess is
    // still 17; a fifth makes it 131 and the guess 16.
    int64_t Guess() const { return (sum_ + 4) / 8; }
    void Add(int64_t ms) {
        // Keeps the sum current by replacing the oldest entry. Both sides add only deltas sent as
        // whole milliseconds, after using the guess; frames at the header's delta and raw floats
        // leave it alone.
        sum_ += ms - last_[at_];
        last_[at_] = ms;
        at_ = (at_ + 1) % last_.size();
    }

  private:
    std::array<int64_t, 8> last_{};
    int64_t sum_ = 0;
    size_t at_ = 0;
};

// A pointer coordinate on the whole-pixel grid that the change from the last one codes.
constexpr float kGridLimit = 1 << 24;
// Below 2^24 every whole number is exact as a float, so a position survives the trip through
// integers. NaN and infinity fail the first test, and -0.0 is kept out because an integer would
// lose its sign.
bool OnGrid(float v) {
    return std::fabs(v) < kGridLimit && v == std::floor(v) && FloatBits(v) != FloatBits(-0.0f);
}

constexpr size_t kMaxName = 255;

// Every probability the coder learns, one set for a link.
struct Models {
    // Some models serve several fields: small codes the platform and the outcome, screen both
    // width and height in the header and in frames, name the length of every string. move has one
    // model for each axis.
    NumberModel small, level, score, frames, screen, name, dtChange, move[2];
    // Indexed by whether the previous frame stepped the header's delta, since such frames tend to
    // come in runs. hasEvents is indexed in the same way by whether the previous frame had input.
    std::array<Prob, 2> dtSame{kProbHalf, kProbHalf};
    Prob dtWhole = kProbHalf, screenChange = kProbHalf, daily = kProbHalf;
    std::array<Prob, 2> hasEvents{kProbHalf, kProbHalf};
    // Indexed by the Kind of the event just coded; kind is indexed by the event before the one
    // being coded.
    std::array<Prob, 6> more{};
    std::array<std::array<Prob, 8>, 6> kind{};
    std::array<Prob, 2> onGrid{kProbHalf, kProbHalf};
    // One tree over the bytes of all strings, with its nodes in slots 1 to 255.
    std::array<Prob, 256> byte{};
    Models() {
        more.fill(kProbHalf);
        for (auto& k : kind)
            k.fill(kProbHalf);
        byte.fill(kProbHalf);
    }
};

// The kinds of events, as the coder numbers them.
enum Kind : int { kDown, kMove, kUp, kKeyDown, kKeyUp, kTap };

// Down and up keys get kinds of their own, so a key event needs no further data. The numbers are
// part of the link format: they must fit in three bits, and the pointer kinds must stay first for
// the kind <= kUp tests.
int KindOf(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            return kDown;
        case InputEvent::Kind::PointerMove:
            return kMove;
        case InputEvent::Kind::PointerUp:
            return kUp;
        case InputEvent::Kind::Key:
            return e.down ? kKeyDown : kKeyUp;
        case InputEvent::Kind::Tap:
            return kTap;
    }
    return kMove;
}

void PutTree(Encoder& e, std::array<Prob, 8>& tree, int value) {
    // Walks from the root with the high bit first, each node holding its own probability. The
    // value 5, binary 101, uses nodes 1, 3 and 6.
    size_t node = 1;
    for (int i = 2; i >= 0; --i) {
        const int bit = (value >> i) & 1;
        e.Bit(tree[node], bit);
        node = node * 2 + static_cast<size_t>(bit);
    }
}
int GetTree(Decoder& d, std::array<Prob, 8>& tree) {
    size_t node = 1;
    for (int i = 0; i < 3; ++i)
        node = node * 2 + static_cast<size_t>(d.Bit(tree[node]));
    // After three steps the node lies between 8 and 15, so taking off 8 leaves the value: 5 ends
    // at node 13. The results 6 and 7 are possible and name no Kind, so Decode has to refuse them.
    return static_cast<int>(node - 8);
}

void PutByte(Encoder& e, Models& m, uint8_t b) {
    size_t node = 1;
    for (int i = 7; i >= 0; --i) {
        const int bit = (b >> i) & 1;
        e.Bit(m.byte[node], bit);
        node = node * 2 + static_cast<size_t>(bit);
    }
}
uint8_t GetByte(Decoder& d, Models& m) {
    size_t node = 1;
    for (int i = 0; i < 8; ++i)
        node = node * 2 + static_cast<size_t>(d.Bit(m.byte[node]));
    // Eight levels end at nodes 256 to 511, one for each byte value.
    return static_cast<uint8_t>(node - 256);
}

void PutString(Encoder& e, Models& m, const std::string& s) {
    // Cuts a longer string to its first 255 bytes, because GetString refuses any greater length.
    const size_t n = std::min(s.size(), kMaxName);
    PutNumber(e, m.name, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i)
        PutByte(e, m, static_cast<uint8_t>(s[i]));
}
bool GetString(Decoder& d, Models& m, std::string& s) {
    const uint64_t n = GetNumber(d, m.name);
    // Checked before any byte is read, so a damaged length cannot make the string grow.
    if (n > kMaxName) return false;
    s.clear();
    for (uint64_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>(GetByte(d, m)));
    return true;
}

void PutSigned(Encoder& e, NumberModel& m, int64_t v) {
    PutNumber(e, m, ZigZag(v));
}

int64_t GetSigned(Decoder& d, NumberModel& m) {
    return UnZigZag(GetNumber(d, m));
}

// The link carries the index, so the order is part of the format. Encode writes an outcome not
// listed here as 0, "running".
const char* const kOutcomes[] = {"running", "finish", "gameover", "fall"};

uint32_t Check(std::string_view bytes) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// ---- base64url without padding.

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    // Each group of three bytes fills 24 bits and gives four characters. At the end, one byte left
    // gives two characters and two bytes give three, which is what chars works out.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 2]);
        const size_t chars = std::min<size_t>(4, bytes.size() - i + 1);
        for (size_t c = 0; c < chars; ++c)
            out.push_back(kAlphabet[(chunk >> (18 - 6 * c)) & 63]);
    }
    return out;
}

std::optional<std::string> FromBase64Url(std::string_view text) {
    // One character beyond a group of four holds six bits, too few for a byte, so no encoded text
    // has this length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t chunk = 0;
    int bits = 0;
    for (char c : text) {
        const char* at = std::strchr(kAlphabet, c);
        // strchr also finds the terminating zero of kAlphabet, so a zero character must be refused
        // by itself.
        if (c == '\0' || !at) return std::nullopt;
        // Old bits are left to fall off the top of chunk; bits counts how many of the low ones are
        // still to be used, and only those are read.
        chunk = (chunk << 6) | static_cast<uint32_t>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((chunk >> bits) & 0xFF));
        }
    }
    // The bits of the last character beyond the last byte are zero in a link as written.
    if (bits > 0 && (chunk & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

constexpr std::string_view kFragment = "#race=";

// ---- The run itself.

std::string Encode(const SharedRun& run) {
    const ScriptParse& r = run.recording;
    const Platform::RecordingHeader h = r.header.value_or(Platform::RecordingHeader{});
    Encoder e;
    Models m;
    e.Direct(h.seed, 64);
    e.Direct(FloatBits(h.dt), 32);
    PutNumber(e, m.screen, static_cast<uint32_t>(h.screenWidth));
    PutNumber(e, m.screen, static_cast<uint32_t>(h.screenHeight));
    PutNumber(e, m.small, static_cast<uint32_t>(h.platform));
    e.Direct(
        (h.endless ? 1u : 0u) | (h.play ? 2u : 0u) | (h.autoplay ? 4u : 0u) | (h.soak ? 8u : 0u),
        4);
    // LinkVersionOf decides here and for the version byte in MakeLink, so the second flags are
    // present exactly when Decode is told to expect them.
    if (LinkVersionOf(run) >= 2)
        e.Direct((h.cards ? 1u : 0u) | (h.freshRuns ? 2u : 0u) | (h.challenge ? 4u : 0u), 4);
    PutSigned(e, m.level, run.level);
    e.Direct(run.levelCheck, 32);
    PutString(e, m, run.body);
    const auto outcome = std::find(std::begin(kOutcomes), std::end(kOutcomes), run.outcome);
    PutNumber(e, m.small,
              static_cast<uint32_t>(outcome == std::end(kOutcomes) ? 0 : outcome - kOutcomes));
    PutSigned(e, m.score, run.score);
    PutString(e, m, run.daily);

    // The recording may hold events, deltas or screens past its last frame, so the loop runs to
    // the latest of them all. Taking the back of events relies on their being sorted by frame.
    long frames = r.lastFrame.value_or(0);
    if (!r.events.empty()) frames = std::max(frames, r.events.back().frame);
    if (!r.deltas.empty()) frames = std::max(frames, r.deltas.rbegin()->first);
    if (!r.screens.empty()) frames = std::max(frames, r.screens.rbegin()->first);
    PutNumber(e, m.frames, static_cast<uint32_t>(frames));
    // A last frame of 0 stands for none; Decode then leaves lastFrame empty.
    PutNumber(e, m.frames, static_cast<uint32_t>(r.lastFrame.value_or(0)));

    // Events are consumed in order and only when their frame equals f, so they must be sorted and
    // their frames must count from 1.
    size_t next = 0;
    int lastSame = 1, lastHad = 0;
    DeltaGuess guess(h.dt);
    // The last position sent as whole pixels, by axis. A raw coordinate leaves it unchanged on
    // both sides, so the next change is still measured from the last whole one.
    int32_t at[2] = {0, 0};
    for (long f = 1; f <= frames; ++f) {
        const auto dt = r.deltas.find(f);
        const int same = dt == r.deltas.end() ? 1 : 0;
        e.Bit(m.dtSame[static_cast<size_t>(lastSame)], same);
        lastSame = same;
        if (!same) {
            const auto ms = WholeMilliseconds(dt->second);
            e.Bit(m.dtWhole, ms ? 1 : 0);
            if (ms) {
                // The guess is taken before this frame's delta is added, since the decoder does
                // not know that delta yet.
                PutSigned(e, m.dtChange, *ms - guess.Guess());
                guess.Add(*ms);
            } else {
                e.Direct(FloatBits(dt->second), 32);
            }
        }
        const auto screen = r.screens.find(f);
        e.Bit(m.screenChange, screen != r.screens.end() ? 1 : 0);
        if (screen != r.screens.end()) {
            PutNumber(e, m.screen, static_cast<uint32_t>(screen->second.width));
            PutNumber(e, m.screen, static_cast<uint32_t>(screen->second.height));
        }
        const int has = next < r.events.size() && r.events[next].frame == f ? 1 : 0;
        e.Bit(m.hasEvents[static_cast<size_t>(lastHad)], has);
        lastHad = has;
        int previous = kMove;
        // has does not change, so this is a loop entered when the frame has input and left by the
        // break once more is 0.
        while (has) {
            const InputEvent& ev = r.events[next++];
            const int kind = KindOf(ev);
            PutTree(e, m.kind[static_cast<size_t>(previous)], kind);
            previous = kind;
            if (kind <= kUp) {
                const float v[2] = {ev.position.x, ev.position.y};
                for (int a = 0; a < 2; ++a) {
                    const bool grid = OnGrid(v[a]);
                    e.Bit(m.onGrid[static_cast<size_t>(a)], grid ? 1 : 0);
                    if (grid) {
                        // From 100 to 103 the change is 3, which goes out as 6 after ZigZag.
                        PutSigned(e, m.move[a], static_cast<int64_t>(v[a]) - at[a]);
                        at[a] = static_cast<int32_t>(v[a]);
                    } else {
                        e.Direct(FloatBits(v[a]), 32);
                    }
                }
            } else if (kind == kTap) {
                PutString(e, m, ev.name);
            }
            const int more = next < r.events.size() && r.events[next].frame == f ? 1 : 0;
            e.Bit(m.more[static_cast<size_t>(kind)], more);
            if (!more) break;
        }
    }
    return e.Finish();
}

// Reads the run, or says what in it this game cannot play.
std::string Decode(std::string_view bytes, int version, SharedRun& run) {
    Decoder d(bytes);
    Models m;
    Platform::RecordingHeader h;
    h.seed = d.Direct(64);
    h.dt = BitsFloat(d.Direct(32));
    // The negated form also refuses NaN, which arbitrary bits can spell.
    if (!(h.dt >= 0.001f && h.dt <= 1)) return "its frame delta is out of range";
    // The two declarators are evaluated from left to right, so the width is read first, in the
    // order Encode wrote it.
    const uint64_t width = GetNumber(d, m.screen), height = GetNumber(d, m.screen);
    if (width < 1 || width > 16384 || height < 1 || height > 16384)
        return "its screen size is out of range";
    h.screenWidth = static_cast<int>(width);
    h.screenHeight = static_cast<int>(height);
    const uint64_t platform = GetNumber(d, m.small);
    if (platform > static_cast<uint64_t>(Engine::Platform::Web)) return "it names no platform";
    h.platform = static_cast<Engine::Platform>(platform);
    const uint64_t flags = d.Direct(4);
    h.endless = flags & 1;
    h.play = flags & 2;
    h.autoplay = flags & 4;
    h.soak = flags & 8;
    if (version >= 2) {
        const uint64_t more = d.Direct(4);
        h.cards = more & 1;
        h.freshRuns = more & 2;
        h.challenge = more & 4;
    }
    const int64_t level = GetSigned(d, m.level);
    if (level < 0 || level > INT32_MAX) return "its level is out of range";
    run.level = static_cast<int>(level);
    run.levelCheck = static_cast<uint32_t>(d.Direct(32));
    if (!GetString(d, m, run.body)) return "its body's name is too long";
    const uint64_t outcome = GetNumber(d, m.small);
    if (outcome >= std::size(kOutcomes)) return "its outcome is unknown";
    run.outcome = kOutcomes[outcome];
    const int64_t score = GetSigned(d, m.score);
    if (score < INT32_MIN || score > INT32_MAX) return "its score is out of range";
    run.score = static_cast<int>(score);
    if (!GetString(d, m, run.daily)) return "its date is too long";

    ScriptParse& r = run.recording;
    r.header = h;
    const uint64_t frames = GetNumber(d, m.frames), last = GetNumber(d, m.frames);
    // Bounds the loop below before it starts, as a few damaged bytes could otherwise ask for
    // billions of frames.
    if (frames > static_cast<uint64_t>(kMaxLinkFrames) || last > frames)
        return "it holds more frames than any run";
    if (last > 0) r.lastFrame = static_cast<long>(last);

    int lastSame = 1, lastHad = 0;
    DeltaGuess guess(h.dt);
    int64_t at[2] = {0, 0};
    for (long f = 1; f <= static_cast<long>(frames); ++f) {
        const int same = d.Bit(m.dtSame[static_cast<size_t>(lastSame)]);
        lastSame = same;
        if (!same) {
            float dt;
            if (d.Bit(m.dtWhole)) {
                const int64_t ms = guess.Guess() + GetSigned(d, m.dtChange);
                if (ms < 0 || ms > 1000) return "a frame's delta is out of range";
                guess.Add(ms);
                dt = Milliseconds(ms);
            } else {
                dt = BitsFloat(d.Direct(32));
                if (!(dt >= 0 && dt <= 1)) return "a frame's delta is out of range";
            }
            r.deltas[f] = dt;
        }
        if (d.Bit(m.screenChange)) {
            const uint64_t w = GetNumber(d, m.screen), hh = GetNumber(d, m.screen);
            if (w < 1 || w > 16384 || hh < 1 || hh > 16384) return "a screen size is out of range";
            r.screens[f] = {static_cast<int>(w), static_cast<int>(hh)};
        }
        const int has = d.Bit(m.hasEvents[static_cast<size_t>(lastHad)]);
        lastHad = has;
        int previous = kMove;
        while (has) {
            // The overrun test comes only after a whole frame, so this limit is what ends a single
            // frame whose damaged data keeps announcing more events.
            if (r.events.size() >= static_cast<size_t>(kMaxLinkFrames))
                return "it holds more input than any run";
            const int kind = GetTree(d, m.kind[static_cast<size_t>(previous)]);
            previous = kind;
            InputEvent ev;
            ev.frame = f;
            if (kind <= kUp) {
                ev.kind = kind == kDown ? InputEvent::Kind::PointerDown
                          : kind == kUp ? InputEvent::Kind::PointerUp
                                        : InputEvent::Kind::PointerMove;
                float v[2];
                for (int a = 0; a < 2; ++a) {
                    if (d.Bit(m.onGrid[static_cast<size_t>(a)])) {
                        // at is 64 bits wide here, so even the largest change GetSigned can return
                        // does not overflow before the range test.
                        at[a] += GetSigned(d, m.move[a]);
                        if (std::abs(at[a]) >= static_cast<int64_t>(kGridLimit))
                            return "a pointer position is out of range";
                        v[a] = static_cast<float>(at[a]);
                    } else {
                        v[a] = BitsFloat(d.Direct(32));
                        if (!std::isfinite(v[a])) return "a pointer position is not a number";
                    }
                }
                ev.position = Engine::Vec2(v[0], v[1]);
            } else if (kind == kKeyDown || kind == kKeyUp) {
                ev.kind = InputEvent::Kind::Key;
                // The link does not carry a key's name, so every key event is read as "back".
                ev.name = "back";
                ev.down = kind == kKeyDown;
            } else if (kind == kTap) {
                ev.kind = InputEvent::Kind::Tap;
                if (!GetString(d, m, ev.name) || ev.name.empty()) return "a tap names no node";
            } else {
                // Kinds 6 and 7 return here, before they could index more or kind, which have six
                // entries.
                return "it holds an unknown kind of input";
            }
            r.events.push_back(std::move(ev));
            if (!d.Bit(m.more[static_cast<size_t>(kind)])) break;
        }
        // Asked after each frame, so a stream that has run out stops near its end instead of
        // decoding zeros up to the last frame.
        if (d.Overran()) return "it ends in the middle of the run";
    }
    return {};
}

std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text of nothing but white space gives an empty view.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

int LinkVersionOf(const SharedRun& run) {
    const auto& h = run.recording.header;
    return h && (h->cards || h->freshRuns || h->challenge) ? kLinkVersion : 1;
}

std::string SealedLink(std::string_view coded, int version) {
    std::string payload(1, static_cast<char>(version));
    payload += coded;
    // The check covers the version byte as well as the coded run, and goes out low byte first, the
    // order in which ReadLink puts it together.
    const uint32_t check = Check(payload);
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<char>((check >> (8 * i)) & 0xFF));
    return std::string(kFragment) + Base64Url(payload);
}

std::string MakeLink(const SharedRun& run, const std::string& base) {
    return base + SealedLink(Encode(run), LinkVersionOf(run));
}

LinkRead ReadLink(std::string_view text) {
    LinkRead r;
    // Measured before trimming, so surrounding white space counts towards the limit.
    if (text.size() > kMaxLinkBytes) {
        r.error = "a link of " + std::to_string(text.size()) +
                  " bytes is longer than any run's (at most " + std::to_string(kMaxLinkBytes) + ")";
        return r;
    }
    text = Trimmed(text);
    if (const auto at = text.find(kFragment); at != std::string_view::npos)
        text = text.substr(at + kFragment.size());
    else if (text.find_first_of("#/:?") != std::string_view::npos) {
        // None of # / : ? occurs in base64url, so text with one of them is an address without a
        // race and gets this message instead of one about damage. Other text is taken as a bare
        // payload.
        r.error = "the link holds no race (no \"#race=\" in it)";
        return r;
    }
    const auto bytes = FromBase64Url(text);
    if (!bytes) {
        r.error = "the link is cut short or changed (it is not base64url text)";
        return r;
    }
    // One version byte, the five bytes that Finish writes at the least, and four of check. The
    // reads below rely on this length.
    if (bytes->size() < 1 + 5 + 4) {
        r.error = "the link is cut short (" + std::to_string(bytes->size()) + " bytes)";
        return r;
    }
    // Tested before the check, so a link from a newer format is reported as such even if its check
    // differs. The cast keeps bytes above 127 from turning negative.
    const int version = static_cast<uint8_t>((*bytes)[0]);
    if (version < 1 || version > kLinkVersion) {
        r.error = "the link is of version " + std::to_string(version) +
                  ", not one this game reads (versions 1 to " + std::to_string(kLinkVersion) +
                  "): it was made by another version of the game";
        return r;
    }
    const std::string_view body(bytes->data(), bytes->size() - 4);
    uint32_t check = 0;
    for (int i = 0; i < 4; ++i)
        check |= static_cast<uint32_t>(
                     static_cast<uint8_t>((*bytes)[body.size() + static_cast<size_t>(i)]))
                 << (8 * i);
    if (check != Check(body)) {
        r.error = "the link is cut short or changed (its check does not match)";
        return r;
    }
    // Decoded into a local and moved out only on success, so a refused link leaves run empty and
    // error set.
    SharedRun run;
    if (std::string fault = Decode(body.substr(1), version, run); !fault.empty()) {
        r.error = "the link holds no run this game can play: " + fault;
        return r;
    }
    r.run = std::move(run);
    return r;
}

std::string RecordingText(const ScriptParse& r) {
    std::ostringstream out;
    if (r.header) out << Platform::FormatHeader(*r.header) << "\n";
    // Deltas and screens need not be counted here, as the loop condition also waits for their
    // iterators to reach the end.
    long frames = r.lastFrame.value_or(0);
    if (!r.events.empty()) frames = std::max(frames, r.events.back().frame);
    size_t next = 0;
    auto delta = r.deltas.begin();
    auto screen = r.screens.begin();
    // Frame by frame, in the order the frame driver writes a frame: its screen, its delta,
    // then its input.
    for (long f = 1; f <= frames || delta != r.deltas.end() || screen != r.screens.end(); ++f) {
        if (screen != r.screens.end() && screen->first == f)
            out << Platform::FormatScreen(f, (screen++)->second) << "\n";
        if (delta != r.deltas.end() && delta->first == f)
            out << Platform::FormatDelta(f, (delta++)->second) << "\n";
        while (next < r.events.size() && r.events[next].frame == f)
            out << Platform::FormatEvent(r.events[next++]) << "\n";
    }
    // The end line comes after all frames, and is left out when the recording has no last frame.
    if (r.lastFrame) out << Platform::FormatEnd(*r.lastFrame) << "\n";
    return out.str();
}

}  // namespace Project::App
