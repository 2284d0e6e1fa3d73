/*
 * Finds data files by name, in a table in memory or under a directory.
 */
#include "engine/assets.h"

namespace Engine {

FileText EmbeddedAssets::Read(const std::string& name) const {
    // A null table acts as an empty one.
    for (const EmbeddedAsset* a = table_; a && a->name; ++a)
        if (name == a->name) return {std::string(a->data, a->size), {}};
    return {std::nullopt, "file not found"};
}

FileText DirectoryAssets::Read(const std::string& name) const {
    return ReadFileCapped(Describe(name), kMaxFileBytes);
}

std::string DirectoryAssets::Describe(const std::string& name) const {
    // Both "assets" and "assets/" give "assets/levels.json"; an empty directory adds no slash.
    return dir_.empty() || dir_.back() == '/' ? dir_ + name : dir_ + "/" + name;
}

}  // namespace Engine
