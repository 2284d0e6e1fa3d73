#include "app/body_pictures.h"

#include "game/scene/body_model.h"
#include "game/scene/icons.h"

namespace Project::App {

// Each body's picture is painted from the same shape, colours and look as its model.
void RegisterPictures(const Session& s, Render::Renderer& renderer) {
    for (const auto& icon : SceneData::Icons())
        renderer.SetPicture(icon.name, icon.picture);
    for (const auto& group : s.data.bodies.groups)
        for (const auto& body : group.body)
            renderer.SetPicture(body.image,
                                SceneData::BodyPicture({body.shape, body.size, body.modelColor},
                                                       body.look, body.color));
}

}  // namespace Project::App
