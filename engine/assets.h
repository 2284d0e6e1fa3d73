// Assets: where the game's data files (level catalogue, body pages) are read from.
//
// The binary embeds the files of assets/ (EmbeddedAssets); a directory can replace them
// (DirectoryAssets), which is how a designer tries a changed file without a rebuild.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/data_text.h"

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
    /// The whole file named `name`, or why it cannot be had ("file not found", "holds more
    /// than 4 MiB ...", see FileText).
    virtual FileText Read(const std::string& name) const = 0;
    /// Where a file comes from, for messages ("assets/levels.json", "/tmp/x/levels.json").
    virtual std::string Describe(const std::string& name) const = 0;
};

class EmbeddedAssets final : public AssetSource {
  public:
    explicit EmbeddedAssets(const EmbeddedAsset* table) : table_(table) {}
    FileText Read(const std::string& name) const override;
    std::string Describe(const std::string& name) const override { return name; }

  private:
    const EmbeddedAsset* table_;
};

/// The files of a directory. A data file is authored text of some kilobytes; one that holds
/// more than kMaxFileBytes (a link to a device, a file gone wrong) is refused unread.
class DirectoryAssets final : public AssetSource {
  public:
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    explicit DirectoryAssets(std::string dir) : dir_(std::move(dir)) {}
    FileText Read(const std::string& name) const override;
    std::string Describe(const std::string& name) const override;

  private:
    std::string dir_;
};

}  // namespace Engine
