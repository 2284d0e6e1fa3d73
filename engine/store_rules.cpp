/*
 * Sorts saved entries into settings and rejects. Read checks the key, then the kind, then the
 * value of that kind, and adds to either values_ or setAside_; SetAside records a reject its
 * caller already found, and Notice sums up both collections in one line. Integers saved as numbers
 * or as text pass the same range check.
 */
#include "engine/store_rules.h"

#include <charconv>
#include <limits>

#include "engine/message.h"

namespace Engine {

namespace {

// The keys a notice names before it only counts the rest.
constexpr std::size_t kKeysNamed = 3;

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<int32_t> IntSetting(int64_t saved) {
    // Compared as 64 bits, before the cast could change the number.
    if (saved < std::numeric_limits<int32_t>::min() || saved > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(saved);
}

std::optional<int32_t> IntSettingFromText(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t saved = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, saved);
    // Trailing characters leave ptr short of end, so "12x" is refused. A number beyond 64 bits
    // sets ec, while 2147483648 parses here and is refused by IntSetting.
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return IntSetting(saved);
}

bool SavedSettings::Read(SavedEntry entry) {
    std::string why;
    if (!entry.key) {
        why = "its key is not text";
    } else if (!entry.kind) {
        why = "it has no kind";
    } else if (*entry.kind == static_cast<int64_t>(SavedKind::Int)) {
        if (!entry.integer) {
            why = "an integer setting without an integer";
        } else if (const std::optional<int32_t> number = IntSetting(*entry.integer)) {
            // A later entry with the same key replaces the earlier value.
            values_.insert_or_assign(std::move(*entry.key), *number);
            return true;
        } else {
            why = "an integer beyond 32 bits";
        }
    } else if (*entry.kind == static_cast<int64_t>(SavedKind::String)) {
        if (!entry.text) {
            why = "a text setting without text";
        } else {
            values_.insert_or_assign(std::move(*entry.key), std::move(*entry.text));
            return true;
        }
    } else {
        why = "an unknown kind " + std::to_string(*entry.kind);
    }
    // The key is moved from only on the branches that return true, so it is still whole here for
    // the notice.
    setAside_.push_back({entry.key ? "\"" + Excerpt(*entry.key) + "\"" : "a key", std::move(why)});
    return false;
}

void SavedSettings::SetAside(const std::string& key, std::string why) {
    setAside_.push_back({"\"" + Excerpt(key) + "\"", std::move(why)});
}

std::string SavedSettings::Notice(const std::string& store,
                                  const std::string& originalKeptAt) const {
    std::string reasons;
    // With five entries set aside, three are named with their reasons and the list ends in "and 2
    // more".
    for (std::size_t i = 0; i < setAside_.size() && i < kKeysNamed; ++i)
        reasons += (i == 0 ? "" : "; ") + setAside_[i].key + ": " + setAside_[i].why;
    if (setAside_.size() > kKeysNamed)
        reasons += "; and " + std::to_string(setAside_.size() - kKeysNamed) + " more";
    return store + " held " + Count(setAside_.size(), "unreadable setting", "unreadable settings") +
           " (" + reasons + "); set them aside and kept the other " +
           Count(values_.size(), "setting", "settings") +
           (originalKeptAt.empty() ? "; the unreadable entries are left as they were"
                                   : "; the original file is kept at " + originalKeptAt);
}

}  // namespace Engine
