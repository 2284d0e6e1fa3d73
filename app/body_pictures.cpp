#include "app/body_pictures.h"

#include "engine/media.h"
#include "render/sprites.h"

namespace Project::App {

namespace {

Render::BodyShape PictureShape(Engine::MeshShape shape) {
    switch (shape) {
        case Engine::MeshShape::Box:
            return Render::BodyShape::Box;
        case Engine::MeshShape::Sphere:
            return Render::BodyShape::Sphere;
        case Engine::MeshShape::Capsule:
            return Render::BodyShape::Capsule;
        case Engine::MeshShape::Cylinder:
            return Render::BodyShape::Cylinder;
        default:
            return Render::BodyShape::Figure;
    }
}

}  // namespace

// Each picture is read off the body's model template, copied once into a scratch scene.
void RegisterBodyPictures(const Session& s, Render::Renderer& renderer) {
    Engine::Scene scratch(*s.runtime, -1, "pictures");
    for (const auto& group : s.data.bodies.groups)
        for (const auto& body : group.body) {
            if (!body.body) continue;
            Engine::Node& model = scratch.Instantiate(*body.body);
            auto* mesh = model.GetInChildren<Engine::MeshRenderer>();
            if (!mesh) continue;
            Engine::Color color = mesh->material() ? mesh->material()->color : body.color;
            renderer.SetBodyPicture(body.image, PictureShape(mesh->shape), color);
        }
}

}  // namespace Project::App
