// Tags: the short names that mark what a node is ("block", "gem", "Finish"), interned so
// that comparing two tags compares two pointers, never two strings.
//
//   const Tag kGem("gem");                  // once, where the game keeps its tags
//   if (other.CompareTag(kGem)) ...         // every contact: a pointer comparison
//   other.tag()                             // the name itself, for messages and summaries
//
// Interning keeps one copy of each distinct name for the life of the process; a name's
// copy never moves, so a Tag stays valid across scene loads. Which pointer a name gets is
// never observable: only equality is.
#pragma once

#include <string>
#include <string_view>

namespace Engine {

class Tag {
  public:
    /// "Untagged", the tag of a new node.
    Tag();
    /// The tag named `name` (interned on first use).
    explicit Tag(std::string_view name);

    const std::string& name() const { return *name_; }
    bool operator==(const Tag& o) const { return name_ == o.name_; }

  private:
    const std::string* name_;
};

}  // namespace Engine
