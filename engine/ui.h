// UI: interface components laid out on a portrait reference canvas.
#pragma once

#include <string>

#include "engine/node.h"

namespace Engine {

/// A text label. The text may carry rich-text markup: <size=N>...</size> and <br>.
class Label : public Component {
public:
    std::string text;
};

}  // namespace Engine
