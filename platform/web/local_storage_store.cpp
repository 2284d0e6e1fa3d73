#include "platform/web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/stored_value.h"

namespace {

// EM_JS bodies are C++ tokens to the compiler and to clang-format: no === or !== in them.

// Every "squashdash." item as a JSON object of raw texts; null when localStorage cannot be
// read at all.
EM_JS(char*, squash_storage_read, (), {
    try {
        var items = {};
        for (var i = 0; i < localStorage.length; ++i) {
            var key = localStorage.key(i);
            if (key != null && key.indexOf("squashdash.") == 0)
                items[key.substring(11)] = localStorage.getItem(key);
        }
        var text = JSON.stringify(items);
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});

// 1 when localStorage took the write.
EM_JS(int, squash_storage_write, (const char* key, const char* value), {
    try {
        if (value)
            localStorage.setItem("squashdash." + UTF8ToString(key), UTF8ToString(value));
        else
            localStorage.removeItem("squashdash." + UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Tells the page, which says it once on screen.
EM_JS(void, squash_storage_refused, (), {
    if (Module["storageRefused"]) Module["storageRefused"]();
});

}  // namespace

namespace Platform {

LocalStorageStore::LocalStorageStore() {
    std::unique_ptr<char, decltype(&std::free)> text(squash_storage_read(), &std::free);
    if (!text) {
        Refused();
        return;
    }
    auto items = nlohmann::json::parse(text.get(), nullptr, false);
    if (!items.is_object()) return;
    Engine::SavedSettings saved;
    for (auto& [key, raw] : items.items())
        ReadStoredValue(saved, key, raw.is_string() ? raw.get<std::string>() : raw.dump());
    // Unreadable items stay in localStorage as they are, until the game writes their key.
    if (saved.setAside() > 0) notice_ = saved.Notice("the browser's storage", "");
    values_ = std::move(saved.values());
}

std::optional<LocalStorageStore::Value> LocalStorageStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void LocalStorageStore::Set(const std::string& key, Value value) {
    const std::string text = EncodeStoredValue(value);
    values_[key] = std::move(value);
    if (!squash_storage_write(key.c_str(), text.c_str())) Refused();
}

void LocalStorageStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    if (!squash_storage_write(key.c_str(), nullptr)) Refused();
}

void LocalStorageStore::Refused() {
    if (refused_) return;
    refused_ = true;
    squash_storage_refused();
}

}  // namespace Platform
