// Log: the game's plain debug log, one line per call, kept in order so tests and the
// summary can read it back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Engine {

/// A float as the shortest decimal text that reads back as the same float ("2", "5.5").
std::string FormatNumber(float value);

class Log {
  public:
    void Write(std::string line);
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    /// Also hands every line to `echo` (for instance a console); empty to stop echoing.
    void SetEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

  private:
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> echo_;
};

}  // namespace Engine
