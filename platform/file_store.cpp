#include "platform/file_store.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/stored_value.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Reads the settings object of `text`; false when it is not one (a value of another kind
// than an integer or a string is dropped, as no game ever wrote it).
bool Parse(const std::string& text, std::map<std::string, Engine::SettingsStore::Value>& out) {
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    for (auto& [key, value] : j.items())
        if (auto v = DecodeStoredValue(value.dump())) out.emplace(key, std::move(*v));
    return true;
}

std::string FreeAsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

}  // namespace

bool FileSettingsStore::IsOwnFile(const std::string& path, const std::string& name) {
    const std::string own = fs::path(path).filename().string();
    return !own.empty() && name.compare(0, own.size(), own) == 0;
}

FileSettingsStore::OpenResult FileSettingsStore::Open(const std::string& path) {
    OpenResult r;
    std::map<std::string, Value> values;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            r.error = "cannot read settings store " + path;
            return r;
        }
        if (!Parse(text, values)) {
            std::string aside = FreeAsideName(path);
            fs::rename(path, aside, ec);
            if (ec) {
                r.error = "settings store " + path +
                          " is corrupt (not a settings file) and could not be moved aside: " +
                          ec.message();
                return r;
            }
            r.movedAsideTo = aside;
            r.notice = "settings store " + path +
                       " is corrupt (not a settings file); moved it to " + aside +
                       " and started a fresh one";
            values.clear();
        }
    }
    r.store = std::make_unique<FileSettingsStore>(path, std::move(values));
    return r;
}

std::optional<FileSettingsStore::Value> FileSettingsStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void FileSettingsStore::Set(const std::string& key, Value value) {
    values_[key] = std::move(value);
    Save();
}

void FileSettingsStore::DeleteKey(const std::string& key) {
    if (values_.erase(key)) Save();
}

void FileSettingsStore::Save() {
    Json j = Json::object();
    for (const auto& [key, value] : values_)
        j[key] = Json::parse(EncodeStoredValue(value));
    const std::string temp = path_ + ".new";
    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump() << "\n";
        out.flush();
        written = static_cast<bool>(out);
    }
    std::error_code ec;
    if (written) fs::rename(temp, path_, ec);
    if ((!written || ec) && !writeError_) {
        writeError_ =
            "cannot write settings store " + path_ + (ec ? ": " + ec.message() : std::string());
        fs::remove(temp, ec);
    }
}

}  // namespace Platform
