// Fuzz target: the settings store reading back what its file holds. The input is a list of
// rows, one a line, four fields separated by tabs (key, kind, integer value, text value),
// each field "t:TEXT", "i:INTEGER", "r:REAL", "b:HEX" (a blob) or anything else for NULL.
// The rows go into a store file as some other program (or a damaged disk) could have written
// them, through plain SQL; then the store opens it. Whatever the rows, the store opens, holds
// exactly the readable settings, says once that it set the others aside (and only then),
// keeps a copy of the original, and opens the second time without a word. Every key and
// string it holds prints safely.
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/message.h"
#include "engine/store_sqlite.h"
#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;
using Engine::SettingsStore;
using Engine::SqliteSettingsStore;
using Values = std::map<std::string, SettingsStore::Value>;

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos;
         start = end + 1)
        parts.emplace_back(text.substr(start, end - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

int Bind(sqlite3_stmt* s, int column, const std::string& field) {
    const std::string_view value =
        std::string_view(field).substr(std::min<size_t>(2, field.size()));
    if (field.rfind("t:", 0) == 0)
        return sqlite3_bind_text64(s, column, value.data(), value.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    if (field.rfind("i:", 0) == 0) {
        int64_t number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return sqlite3_bind_int64(s, column, number);
    }
    if (field.rfind("r:", 0) == 0) {
        double number = 0;
        std::istringstream(std::string(value)) >> number;
        return sqlite3_bind_double(s, column, number);
    }
    if (field.rfind("b:", 0) == 0) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            unsigned byte = 0;
            std::from_chars(value.data() + i, value.data() + i + 2, byte, 16);
            bytes += static_cast<char>(byte);
        }
        return sqlite3_bind_blob64(s, column, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(s, column);
}

std::string Column(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

// Writes the rows with plain SQL and reads back, from what SQLite made of them (its column
// types convert some values), which settings the store must take and how many it must set
// aside.
std::size_t WriteRows(const std::string& path, std::string_view input, Values& readable) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO settings(key, kind, ivalue, svalue) VALUES (?, ?, ?, ?)",
                       -1, &insert, nullptr);
    std::size_t rows = 0;
    for (const std::string& line : Split(input, '\n')) {
        if (++rows > 64) break;
        std::vector<std::string> fields = Split(line, '\t');
        fields.resize(4);
        for (int i = 0; i < 4; ++i)
            Bind(insert, i + 1, fields[static_cast<std::size_t>(i)]);
        sqlite3_step(insert);  // a row that breaks a constraint is simply not there
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    std::size_t unreadable = 0;
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT typeof(key), key, typeof(kind), kind, typeof(ivalue), ivalue, "
                       "typeof(svalue), svalue FROM settings",
                       -1, &read, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
        const bool key = Column(read, 0) == "text";
        const bool kindInt = Column(read, 2) == "integer";
        const int64_t kind = sqlite3_column_int64(read, 3);
        const int64_t number = sqlite3_column_int64(read, 5);
        if (key && kindInt && kind == 0 && Column(read, 4) == "integer" && number >= INT32_MIN &&
            number <= INT32_MAX)
            readable[Column(read, 1)] = static_cast<int32_t>(number);
        else if (key && kindInt && kind == 1 && Column(read, 6) == "text")
            readable[Column(read, 1)] = Column(read, 7);
        else
            ++unreadable;
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return unreadable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fuzz::Scratch scratch;
    const std::string path = scratch.Fresh() + "/settings.db";
    Fuzz::Check(SqliteSettingsStore::Open(path).store != nullptr, "a fresh store opens");
    Values readable;
    const std::size_t unreadable = WriteRows(path, Fuzz::Text(data, size), readable);

    auto opened = SqliteSettingsStore::Open(path);
    Fuzz::Check(opened.store != nullptr, "a sound file always opens", opened.error);
    Fuzz::Check(opened.store->All() == readable, "every readable setting, nothing else");
    Fuzz::Check(opened.notice.has_value() == (unreadable > 0),
                "a notice when, and only when, "
                "settings were set aside");
    Fuzz::Check(opened.copiedTo.has_value() == (unreadable > 0), "a copy when set aside");
    Fuzz::Check(!opened.movedAsideTo, "a sound file is never moved aside");
    if (opened.notice) {
        Fuzz::Check(Fuzz::IsPlainMessage(*opened.notice, 1000) &&
                        opened.notice->find('\n') == std::string::npos,
                    "the notice is one plain line", *opened.notice);
        Fuzz::Check(fs::exists(*opened.copiedTo), "the original is kept", *opened.copiedTo);
    }
    nlohmann::ordered_json printed = nlohmann::ordered_json::object();
    for (const auto& [key, value] : opened.store->All()) {
        Fuzz::Check(Fuzz::IsPlainMessage(Engine::Excerpt(key), 48), "a key prints in a message");
        std::visit([&printed, &k = key](const auto& v) { printed[k] = v; }, value);
    }
    printed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    opened.store.reset();

    auto again = SqliteSettingsStore::Open(path);
    Fuzz::Check(again.store && !again.notice, "the next start opens without a word",
                again.error + again.notice.value_or(""));
    Fuzz::Check(again.store->All() == readable, "the next start finds the same settings");
    return 0;
}
