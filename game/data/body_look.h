// How a body looks beyond its model's shape, size and colour: a belly patch, an accent
// colour, a pattern over the skin, an accessory, and how much it shines. Read from the
// optional "look" object of a body in assets/bodies.json; the scene builds the body's model
// and its shop picture from the same look.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/media.h"

namespace Project::Data {

struct BodyLook {
    enum class Accessory { None, Ears, CatEars, Horns, Hat, Crown, Antenna, Cape, Bow, Cherry };

    /// The patch on the front; alpha 0 for none.
    Engine::Color belly{1, 0.93f, 0.8f, 1};
    /// The pattern's colour and the accessory's.
    Engine::Color accent{0.16f, 0.14f, 0.3f, 1};
    /// None, Stripes, Spots or Gradient.
    Engine::Pattern pattern = Engine::Pattern::None;
    Accessory accessory = Accessory::None;
    /// 0 (chalk) to 1 (polished metal).
    float shine = 0.25f;
};

/// Reads a "look" object into `look` (fields left out keep their defaults). Returns one
/// fault text per refused field, each naming the field ("\"look\".\"pattern\" must be ...");
/// empty when everything was taken. Fields: "belly" and "accent" (4 numbers from 0 to 1),
/// "pattern" (none, stripes, spots, gradient), "accessory" (none, ears, catears, horns, hat,
/// crown, antenna, cape, bow, cherry), "shine" (a number from 0 to 1).
std::vector<std::string> ReadBodyLook(const std::string& jsonText, BodyLook& look);

}  // namespace Project::Data
