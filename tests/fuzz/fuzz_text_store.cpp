// Fuzz target: the reader of the stores that keep text (the node build's settings file and
// the browser's localStorage items). The input is a settings file's bytes. Whatever they are,
// the store opens (or names its fault), holds only readable settings, moves aside what is no
// settings file and keeps a copy of one whose unreadable settings it set aside, then opens
// the second time without a word. Where the text nests shallowly enough for a tree of it to
// be built, the reader takes exactly the settings that the tree holds, member by member; and
// the same text read as one stored value agrees with the tree too.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data_text.h"
#include "engine/message.h"
#include "fuzz_target.h"
#include "platform/file_store.h"
#include "platform/stored_value.h"

namespace {

namespace fs = std::filesystem;
using Engine::SettingsStore;
using Platform::FileSettingsStore;
using Values = std::map<std::string, SettingsStore::Value>;
using Json = nlohmann::json;

// One value as a tree of it says: the setting, or nothing when it holds none.
std::optional<SettingsStore::Value> FromTree(const Json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const int64_t n = j.get<int64_t>();
        if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int32_t>(n);
    }
    if (j.is_number_unsigned() && j.get<uint64_t>() <= uint64_t{INT32_MAX})
        return static_cast<int32_t>(j.get<uint64_t>());
    return std::nullopt;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    Fuzz::Check(f != nullptr, "the scratch file can be written");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fuzz::Scratch scratch;
    const std::string_view input = Fuzz::Text(data, size);
    const bool shallow = !Engine::FindDeepNesting(input, 64);

    // As one stored value, as a localStorage item holds it.
    Engine::SavedSettings one;
    const bool taken = Platform::ReadStoredValue(one, "k", input);
    Fuzz::Check(taken == (one.values().count("k") == 1) && taken != (one.setAside() == 1),
                "a value is taken or set aside, once");
    if (shallow) {
        const Json tree = Json::parse(input, nullptr, false);
        const auto want = tree.is_discarded() ? std::nullopt : FromTree(tree);
        Fuzz::Check(want.has_value() == taken && (!want || one.values().at("k") == *want),
                    "a value reads as its tree says");
    }

    // As a settings file.
    const std::string path = scratch.Fresh() + "/settings.json";
    WriteBytes(path, input);
    auto opened = FileSettingsStore::Open(path);
    Fuzz::Check(opened.store != nullptr, "a settings file always opens", opened.error);
    Fuzz::Check(opened.notice.has_value() == (opened.movedAsideTo || opened.copiedTo),
                "a notice when, and only when, something was set aside");
    if (opened.notice)
        Fuzz::Check(Fuzz::IsPlainMessage(*opened.notice, 1000) &&
                        opened.notice->find('\n') == std::string::npos,
                    "the notice is one plain line", *opened.notice);
    if (opened.movedAsideTo) Fuzz::Check(opened.store->All().empty(), "moved aside: fresh");
    const Values values = opened.store->All();
    if (shallow && input.size() <= Platform::kMaxStoreBytes) {
        const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(input, nullptr, false);
        Fuzz::Check(tree.is_object() == !opened.movedAsideTo, "moved aside when no object");
        Values want;
        if (tree.is_object())
            for (const auto& [key, value] : tree.items())
                if (const auto setting = FromTree(value)) want[key] = *setting;
        // Of two members with one key the last counts, in the tree as in the store.
        for (const auto& [key, value] : want)
            Fuzz::Check(values.count(key) == 1 && values.at(key) == value,
                        "every setting of the tree is taken", Engine::Excerpt(key));
        for (const auto& [key, value] : values)
            Fuzz::Check(want.count(key) == 1, "nothing but the tree's settings",
                        Engine::Excerpt(key));
    }
    opened.store.reset();
    std::error_code ec;
    Fuzz::Check(!fs::exists(fs::symlink_status(path + ".lock", ec)),
                "the lock goes with the store");

    auto again = FileSettingsStore::Open(path);
    Fuzz::Check(again.store && !again.notice, "the next start opens without a word",
                again.error + again.notice.value_or(""));
    Fuzz::Check(again.store->All() == values, "the next start finds the same settings");
    return 0;
}
