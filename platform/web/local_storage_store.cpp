#include "platform/web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/data_text.h"
#include "platform/stored_value.h"

namespace {

// EM_JS bodies are C++ tokens to the compiler and to clang-format: no === or !== in them.

// Every "squashdash." item as a JSON object of raw texts; null when localStorage cannot be
// read at all. The texts are bounded as a settings file is: an item longer than the store
// reads comes as null (set aside unread), and once the items come to that much (or to `most`
// items), the rest are left out and counted in `left`.
EM_JS(char*, squash_storage_read, (int limit, int most, int* left), {
    try {
        var items = {};
        var taken = 0, count = 0, skipped = 0;
        for (var i = 0; i < localStorage.length; ++i) {
            var key = localStorage.key(i);
            if (key == null || key.indexOf("squashdash.") != 0) continue;
            var name = key.substring(11);
            var value = localStorage.getItem(key);
            var size = name.length + (value == null ? 0 : value.length);
            var over = size > limit;
            var cost = over ? 64 : size;
            if (taken + cost > limit || count == most) {
                ++skipped;
                continue;
            }
            taken += cost;
            ++count;
            if (over)
                items[name.substring(0, 64)] = null;
            else
                items[name] = value;
        }
        HEAP32[left >> 2] = skipped;
        var text = JSON.stringify(items);
        var bytes = lengthBytesUTF8(text) + 1;
        var out = _malloc(bytes);
        if (!out) return 0;
        stringToUTF8(text, out, bytes);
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
    int left = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        squash_storage_read(static_cast<int>(kMaxStoreBytes), static_cast<int>(kMaxStoreSettings),
                            &left),
        &std::free);
    if (!text) {
        Refused();
        return;
    }
    Engine::SavedSettings saved;
    ReadStoredSettings(text.get(), StoredForm::Text, saved);
    if (left > 0)
        saved.SetAside(
            std::to_string(left) + " more items",
            "beyond the " + Engine::DescribeBytes(kMaxStoreBytes) + " that the store reads");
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
