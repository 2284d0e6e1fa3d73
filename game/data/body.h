// Body catalogue: the bodies (skins) of the character grouped into the pages of the shop, the
// lookup of a body by its name within a page, and the loader that reads and validates the
// authored pages (assets/bodies.json) and has the body model of every body built by the
// maker it is given (the scene's, which knows how a body looks).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/scene.h"
#include "game/data/body_look.h"

namespace Project::Data {

/// The body a new player owns and wears; a loaded catalogue always holds it.
inline constexpr const char* kStartingBody = "body1";

/// One body. Every field is empty or zero until the data sets it.
struct BodyAble {
    /// The body's identifier: names its tile in the shop and is what the store records.
    std::string bodyname;
    /// Sprite shown on the equip button of the body's tile once the body is owned.
    std::string image;
    /// The body model that replaces the character's body; owned by the catalogue.
    const Engine::Template* body = nullptr;
    /// Given to the ghost and the animated figure when the body is equipped.
    Engine::Color color{0, 0, 0, 0};
    /// The model's shape, size and colour as read, and its look: what the shop's picture
    /// of the body is painted from, so that it shows the model.
    Engine::MeshShape shape = Engine::MeshShape::Box;
    Engine::Vec3 size{1, 1, 1};
    Engine::Color modelColor{1, 1, 1, 1};
    BodyLook look;
};

/// What a page's lookup found. A page never chooses between two bodies of one name: it
/// answers Ambiguous and hands out neither.
struct BodyLookup {
    enum class Status { Found, NotFound, Ambiguous };
    Status status = Status::NotFound;
    /// The body when Found; null otherwise.
    const BodyAble* body = nullptr;

    bool found() const { return status == Status::Found; }
};

/// One page of the shop: a title, a base price and the bodies in display order.
class BodyGroup {
  public:
    BodyGroup() = default;
    BodyGroup(std::string groupname, int32_t price, std::vector<BodyAble> body)
        : groupname(std::move(groupname)), body(std::move(body)), price_(price) {}

    /// The page title shown above the tiles.
    std::string groupname;
    /// The page's bodies, in display order.
    std::vector<BodyAble> body;

    /// The page's base price in gems.
    int32_t Price() const { return price_; }

    /// The body whose bodyname equals `bodyname` exactly (case-sensitive). NotFound when no
    /// body has the name; Ambiguous when more than one has it.
    BodyLookup GetBody(std::string_view bodyname) const;

  private:
    int32_t price_ = 0;
};

/// The loaded pages in shop order together with the body models they point to, which live
/// exactly as long as the catalogue (each model on the heap, so moving the catalogue keeps
/// every page's pointers valid). Move-only: a copy would point into the original's models.
struct BodyCatalogue {
    std::vector<BodyGroup> groups;
    std::vector<std::unique_ptr<const Engine::Template>> models;

    BodyCatalogue() = default;
    BodyCatalogue(BodyCatalogue&&) = default;
    BodyCatalogue& operator=(BodyCatalogue&&) = default;
    BodyCatalogue(const BodyCatalogue&) = delete;
    BodyCatalogue& operator=(const BodyCatalogue&) = delete;
};

/// Either a catalogue or, when the text is refused, the reason: one line per fault, each
/// naming the file, the page and the body (counted from 1) and the fault, joined with '\n'.
struct BodyLoadResult {
    std::optional<BodyCatalogue> bodies;
    std::string error;
};

/// Builds the model of a body whose name, shape, size, model colour and look are read.
using BodyModelMaker = std::function<Engine::Template(const BodyAble& body)>;

/// Parses and validates the body pages, and builds each accepted body's model with
/// `makeModel`, in file order. `fileName` only names the file in messages. Format:
///   {"groups": [{"groupname": "Classic", "price": 40, "body": [
///       {"bodyname": "body1", "image": "icon_body1",
///        "body": {"shape": "Capsule", "size": [1.8, 1.8, 2.0], "color": [1, 0.4, 0.2, 1]},
///        "color": [1, 0.4, 0.2, 1]}, ...]}, ...]}
/// Every field is required and no other is accepted. "price" is a 32-bit integer of at least
/// 0; a page's "body" list may be empty. "bodyname" is a non-empty string without ","
/// (the separator of the owned list in the store), unique within its page; "image" is a
/// sprite name. The model ("body") is a shape (Box, Sphere, Capsule or Cylinder), a size in
/// model units above 0 (x along the track, y across, z up) and the model's own colour;
/// "color" is the colour given to the ghost and the figure. Colours are 4 numbers from 0
/// to 1. An optional "look" (ReadBodyLook) adds a belly, an accent, a pattern, an accessory
/// and shine. The pages are kept in file order and at least one page must hold
/// kStartingBody. Text nested more than 32 deep is refused unparsed; every message quotes at
/// most a short, escaped excerpt of a value.
BodyLoadResult LoadBodyGroups(const std::string& text, const std::string& fileName,
                              const BodyModelMaker& makeModel);

}  // namespace Project::Data
