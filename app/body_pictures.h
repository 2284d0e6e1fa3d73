// The pictures the scene describes, painted by the renderer: the game's icons, and the
// picture of every body the shop shows, painted from the body's shape, colours and look.
// Every backend that draws registers them once its renderer is up (again after a lost
// drawing context gave it a new renderer).
#pragma once

#include "app/session.h"
#include "render/renderer.h"

namespace Project::App {

/// Paints the game's icons and the picture of every body of the session's catalogue into
/// `renderer`.
void RegisterPictures(const Session& session, Render::Renderer& renderer);

}  // namespace Project::App
