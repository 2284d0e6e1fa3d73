#include "app/body_pictures.h"

#include "game/scene/body_model.h"

namespace Project::App {

// Each picture is painted from the same shape, colours and look as the body's model.
void RegisterBodyPictures(const Session& s, Render::Renderer& renderer) {
    for (const auto& group : s.data.bodies.groups)
        for (const auto& body : group.body)
            renderer.SetPicture(body.image,
                                SceneData::BodyPicture({body.shape, body.size, body.modelColor},
                                                       body.look, body.color));
}

}  // namespace Project::App
