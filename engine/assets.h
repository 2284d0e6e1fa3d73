// Assets: where the game's data files (level catalogue, body pages) are read from.
//
// The binary embeds the files of assets/ (EmbeddedAssets); a directory can replace them
// (DirectoryAssets), which is how a designer tries a changed file without a rebuild.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Engine {

struct EmbeddedAsset {
    const char* name;
    const char* data;
    std::size_t size;
};

/// The table generated at build time from assets/ (ends with a null entry). Defined by the
/// squash_assets library, which only the executables link.
const EmbeddedAsset* EmbeddedAssetTable();

class AssetSource {
public:
    virtual ~AssetSource() = default;
    /// The whole file named `name`, or nothing when there is none.
    virtual std::optional<std::string> Read(const std::string& name) const = 0;
    /// Where a file comes from, for messages ("assets/levels.json", "/tmp/x/levels.json").
    virtual std::string Describe(const std::string& name) const = 0;
};

class EmbeddedAssets final : public AssetSource {
public:
    explicit EmbeddedAssets(const EmbeddedAsset* table) : table_(table) {}
    std::optional<std::string> Read(const std::string& name) const override;
    std::string Describe(const std::string& name) const override { return name; }

private:
    const EmbeddedAsset* table_;
};

class DirectoryAssets final : public AssetSource {
public:
    explicit DirectoryAssets(std::string dir) : dir_(std::move(dir)) {}
    std::optional<std::string> Read(const std::string& name) const override;
    std::string Describe(const std::string& name) const override;

private:
    std::string dir_;
};

}  // namespace Engine
