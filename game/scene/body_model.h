// The bodies of the character as authored content: the 3D model of a body and its shop
// picture, both built from the same shape, size, colour and look, so that the tile shows the
// body the player will wear.
//
// A body model has its x along the track (its front at -x), y across and z up, standing 0.3
// above its origin. Its root carries no mesh: child 0, "Look", carries the body's own shape
// (the first mesh renderer of the model, which the ghost recolours) and, below it, "Skin"
// (the belly patch and a cape, which grow with the body), "Face" (eyes, brows, mouth and
// cheeks, its node on the front of the body at eye height) and "Extras" (what stands on the
// head, its node at the top of the body). The pieces of Face and Extras are laid out in true
// units round their node, so that the character's pose can give those two nodes a scale of
// their own and they keep their proportions on a stretched or squashed body. The ghost shows
// the shape alone.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/media.h"
#include "engine/picture.h"
#include "engine/scene.h"
#include "game/data/body.h"
#include "game/data/body_look.h"

namespace Project::SceneData {

/// The basic shape of a body model.
struct BodyShape {
    Engine::MeshShape shape = Engine::MeshShape::Capsule;
    /// x along, y across, z up.
    Engine::Vec3 size{1.8f, 1.8f, 2.0f};
    Engine::Color color{1, 0.42f, 0.24f, 1};
};

/// A body model template named `name`.
Engine::Template BodyTemplate(std::string name, BodyShape model, const Data::BodyLook& look = {});

/// The model of a body of the catalogue, named after it: its shape, size, model colour and
/// look as read.
Engine::Template BodyModel(const Data::BodyAble& body);

/// The shop's pages read from `text` (Data::LoadBodyGroups), each body with its model.
Data::BodyLoadResult LoadBodies(const std::string& text, const std::string& fileName);

/// The body seen from the front as a picture: the same shape, colours, pattern, face and
/// accessory, with the figure's hands and feet in `figureColor`.
Engine::Picture BodyPicture(BodyShape model, const Data::BodyLook& look, Engine::Color figureColor);

/// Leaves the body's own shape alone visible in a copy of a body model (the ghost).
void ShowShapeOnly(Engine::Node& model);

}  // namespace Project::SceneData
