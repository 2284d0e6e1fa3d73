// The shop shows each body by its picture, painted by the renderer from the body's shape,
// colours and look. Every backend that draws registers them once its renderer is up (again
// after a lost drawing context gave it a new renderer).
#pragma once

#include "app/session.h"
#include "render/renderer.h"

namespace Project::App {

/// Paints the picture of every body of the session's catalogue into `renderer`.
void RegisterBodyPictures(const Session& session, Render::Renderer& renderer);

}  // namespace Project::App
