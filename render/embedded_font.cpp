// The interface fonts built into the library (render/fonts.cmake embeds them).
#include <string_view>

#include "engine/assets.h"
#include "render/text.h"

namespace Render {

/// The embedded font files, "regular" and "bold" (generated at build time).
const Engine::EmbeddedAsset* EmbeddedFontFiles();

std::span<const unsigned char> EmbeddedFont(FontFace face) {
    const std::string_view name = face == FontFace::Bold ? "bold" : "regular";
    for (const Engine::EmbeddedAsset* file = EmbeddedFontFiles(); file->name; ++file)
        if (file->name == name)
            return {reinterpret_cast<const unsigned char*>(file->data), file->size};
    return {};
}

}  // namespace Render
