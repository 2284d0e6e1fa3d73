#include "engine/assets.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace Engine {

std::optional<std::string> EmbeddedAssets::Read(const std::string& name) const {
    for (const EmbeddedAsset* a = table_; a && a->name; ++a)
        if (name == a->name) return std::string(a->data, a->size);
    return std::nullopt;
}

std::optional<std::string> DirectoryAssets::Read(const std::string& name) const {
    std::ifstream in(Describe(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DirectoryAssets::Describe(const std::string& name) const {
    return dir_.empty() || dir_.back() == '/' ? dir_ + name : dir_ + "/" + name;
}

}  // namespace Engine
