#include "platform/stored_value.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "engine/data_text.h"

namespace Platform {

using Engine::SavedEntry;
using Engine::SavedKind;
using Json = nlohmann::json;
using Value = Engine::SettingsStore::Value;

namespace {

constexpr const char* kNeither = "its value is neither an integer nor text";
constexpr const char* kBeyond = "an integer beyond 32 bits";

// Digits with an optional "-", as JSON writes an integer (one too large for 64 bits is
// handed over as a floating-point number with its text).
bool LooksLikeInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads settings from the token stream of nlohmann's SAX parser, which keeps its own stack
// of open arrays and objects instead of recursing. The settings sit at `valueDepth`: 0 for a
// single stored value, 1 for the members of a settings object. A value that opens an array or
// an object there is skipped to its end and set aside. What a single value holds is kept
// until the whole text has parsed (text after the value makes it no JSON); a member of an
// object goes to `saved` as soon as it is read.
class Reader {
  public:
    Reader(Engine::SavedSettings& saved, StoredForm form, std::string key, std::size_t valueDepth)
        : saved_(saved), form_(form), key_(std::move(key)), valueDepth_(valueDepth) {}

    bool null() {
        if (!AtValue()) return !notObject_;
        if (form_ == StoredForm::Text)
            return Aside("its text is longer than the " + Engine::DescribeBytes(kMaxStoreBytes) +
                         " that the store reads");
        return Aside(kNeither);
    }
    bool boolean(bool) { return Other(); }
    bool number_integer(Json::number_integer_t value) {
        if (!AtValue()) return !notObject_;
        if (form_ == StoredForm::Text) return Other();
        SavedEntry entry;
        entry.kind = static_cast<int64_t>(SavedKind::Int);
        entry.integer = value;
        return Take(std::move(entry));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return number_integer(static_cast<int64_t>(value));
        if (!AtValue()) return !notObject_;
        return form_ == StoredForm::Text ? Other() : Aside(kBeyond);
    }
    bool number_float(Json::number_float_t, const std::string& text) {
        if (!AtValue()) return !notObject_;
        if (form_ == StoredForm::Text) return Other();
        return Aside(LooksLikeInteger(text) ? kBeyond : kNeither);
    }
    bool string(std::string& text) {
        if (!AtValue()) return !notObject_;
        if (form_ == StoredForm::Text) {
            ReadStoredValue(saved_, key_, text);
            return true;
        }
        SavedEntry entry;
        entry.kind = static_cast<int64_t>(SavedKind::String);
        entry.text = std::move(text);
        return Take(std::move(entry));
    }
    bool binary(Json::binary_t&) { return Other(); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& name) {
        if (depth_ != 1 || valueDepth_ != 1) return true;
        if (++members_ > kMaxStoreSettings) {
            tooMany_ = true;
            return false;
        }
        key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    /// The text opened no object where a settings object was to be.
    bool notObject() const { return notObject_; }
    /// The object held more members than a store may.
    bool tooMany() const { return tooMany_; }
    /// Hands a single value's setting, or why it is none, to `saved`; whether it was taken.
    bool Finish() {
        if (pending_) return saved_.Read(std::move(*pending_));
        saved_.SetAside(key_, why_);
        return false;
    }

  private:
    // A token where a setting's value goes (not inside a skipped value, not the top level
    // of a settings object). A token at the top level of a settings object means the text
    // is no object at all.
    bool AtValue() {
        if (valueDepth_ == 1 && depth_ == 0) notObject_ = true;
        return depth_ == valueDepth_;
    }
    bool Take(SavedEntry entry) {
        entry.key = key_;
        if (valueDepth_ == 0) {
            pending_ = std::move(entry);
        } else {
            saved_.values().erase(key_);  // a later member with the key counts, even unread
            saved_.Read(std::move(entry));
        }
        return true;
    }
    bool Aside(std::string why) {
        if (valueDepth_ == 0) {
            why_ = std::move(why);
        } else {
            // The last of two members with one key is the one that counts, as for a taken one.
            saved_.values().erase(key_);
            saved_.SetAside(key_, std::move(why));
        }
        return true;
    }
    bool Other() {
        if (!AtValue()) return !notObject_;
        return Aside(form_ == StoredForm::Text ? "its value is not text" : kNeither);
    }
    bool Open(bool object) {
        if (valueDepth_ == 1 && depth_ == 0 && !object) {
            notObject_ = true;
            return false;
        }
        if (depth_ == valueDepth_) nested_ = true;
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ == valueDepth_ && nested_) {
            nested_ = false;
            return Aside(form_ == StoredForm::Text ? "its value is not text" : kNeither);
        }
        return true;
    }

    Engine::SavedSettings& saved_;
    StoredForm form_;
    std::string key_;
    std::size_t valueDepth_;
    std::size_t depth_ = 0;
    bool nested_ = false;  // the current setting's value is an array or an object
    bool notObject_ = false;
    std::size_t members_ = 0;
    bool tooMany_ = false;
    std::optional<SavedEntry> pending_;          // a single value's setting
    std::string why_ = "its value is not JSON";  // or why a single value is none
};

// The text of a JSON string, escaped as nlohmann writes one (invalid UTF-8 replaced, which
// the game never writes: its keys and texts are its own).
std::string JsonString(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string EncodeStoredValue(const Value& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
    return JsonString(std::get<std::string>(value));
}

std::string EncodeStoredKey(const std::string& key) {
    return JsonString(key);
}

bool ReadStoredValue(Engine::SavedSettings& saved, const std::string& key, std::string_view text) {
    Reader reader(saved, StoredForm::Value, key, 0);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        saved.SetAside(key, "its value is not JSON");
        return false;
    }
    return reader.Finish();
}

std::string ReadStoredSettings(std::string_view text, StoredForm form,
                               Engine::SavedSettings& saved) {
    Reader reader(saved, form, {}, 1);
    if (Json::sax_parse(text.begin(), text.end(), &reader)) return {};
    if (reader.tooMany())
        return "holds more than " + std::to_string(kMaxStoreSettings) +
               " settings, the most a settings store may hold";
    return "not a settings file";
}

}  // namespace Platform
