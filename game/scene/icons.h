// The game's icons as pictures: hearts, stars and gems of the HUD and the shop, the menu's
// buttons, the shop's tiles and the glow and rays that mark a prize. They are drawn white
// and grey so that an image's colour tints them (grey parts come out as a darker shade of
// the tint), and every backend that draws registers them with its renderer by these names.
#pragma once

#include <string>
#include <vector>

#include "engine/picture.h"

namespace Project::SceneData {

struct NamedPicture {
    std::string name;
    Engine::Picture picture;
};

/// Every icon the interface names, with its picture.
const std::vector<NamedPicture>& Icons();

}  // namespace Project::SceneData
