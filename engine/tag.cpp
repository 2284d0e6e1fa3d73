#include "engine/tag.h"

#include <functional>
#include <set>

namespace Engine {

namespace {

// Node-based, so the address of an interned name stays put as more names are added.
const std::string* Intern(std::string_view name) {
    static std::set<std::string, std::less<>> names;
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    return &*it;
}

}  // namespace

Tag::Tag() {
    static const std::string* const untagged = Intern("Untagged");
    name_ = untagged;
}

Tag::Tag(std::string_view name) : name_(Intern(name)) {}

}  // namespace Engine
