/*
 * Keeps settings in a map in memory and mirrors them to one JSON file. Open() reads the file once,
 * sets aside what cannot be used and builds the store from the rest, after which reads are
 * answered from the map. Set and DeleteKey change the map first and then call Save, which writes
 * the whole map again through a temporary file. Open returns a failure as text in its result,
 * while a failed Save is remembered in writeError_.
 */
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

// Reads the settings object of `text` into `saved`; false when it is not one. A value that
// holds no setting is set aside by the rules of every store.
bool Parse(const std::string& text, Engine::SavedSettings& saved) {
    // With exceptions off, malformed text gives a discarded value, which is no object, so the
    // check below covers broken JSON and a bare array or number alike.
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    for (auto& [key, value] : j.items())
        ReadStoredValue(saved, key, value.dump());
    return true;
}

// Tries ".corrupt-1", ".corrupt-2" and so on until a name is not in use, so that files set aside
// earlier are kept.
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
    // Compares only the start of `name`: for a store "a/prefs.json", both "prefs.json.new" and
    // "prefs.json.corrupt-2" match. An empty own name would match everything, hence the first
    // test.
    return !own.empty() && name.compare(0, own.size(), own) == 0;
}

FileSettingsStore::OpenResult FileSettingsStore::Open(const std::string& path) {
    OpenResult r;
    std::map<std::string, Value> values;
    bool rewrite = false;  // unreadable settings were set aside: write the file without them
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves the fail bit set without end-of-file. The result
        // then has no store, so nothing can write over that file.
        if (!in && !in.eof()) {
            r.error = "cannot read settings store " + path;
            return r;
        }
        Engine::SavedSettings saved;
        if (!Parse(text, saved)) {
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
        } else if (saved.setAside() > 0) {
            // The original is kept as it is beside the store before the readable rest is
            // written back without the unreadable settings.
            const std::string copy = FreeAsideName(path);
            fs::copy_file(path, copy, ec);
            if (ec) {
                r.error = "settings store " + path + " holds " + std::to_string(saved.setAside()) +
                          " unreadable settings, and no copy of it could be kept before "
                          "setting them aside: " +
                          ec.message();
                return r;
            }
            r.copiedTo = copy;
            r.notice = saved.Notice("settings store " + path, copy);
            values = std::move(saved.values());
            rewrite = true;
        } else {
            values = std::move(saved.values());
        }
    }
    r.store = std::make_unique<FileSettingsStore>(path, std::move(values));
    // `rewrite` is set only once the copy has succeeded, so the unreadable settings are kept
    // beside the store before this replaces the file.
    if (rewrite) r.store->Save();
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
    // The block above has closed the stream by now. A write that failed skips the rename, which
    // leaves the old file in place.
    if (written) fs::rename(temp, path_, ec);
    // Only the rename sets `ec`, so the system's reason is added just for that step. A later
    // failure does not replace the first message.
    if ((!written || ec) && !writeError_) {
        writeError_ =
            "cannot write settings store " + path_ + (ec ? ": " + ec.message() : std::string());
        fs::remove(temp, ec);
    }
}

}  // namespace Platform
