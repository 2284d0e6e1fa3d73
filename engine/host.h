// Host: what a scene and whoever runs it (the executable, a page) say to each other beyond
// input and pictures. The runner gives the scene texts to show under keys of its choosing;
// the scene's buttons leave requests that the runner takes after the frame. Both outlive a
// scene load, as the runtime does. The engine gives the keys no meaning.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class Host {
  public:
    /// Sets the text shown under `key`; an empty text takes it away.
    void Show(const std::string& key, std::string text) {
        if (text.empty())
            shown_.erase(key);
        else
            shown_[key] = std::move(text);
    }
    /// The text under `key`, empty when there is none.
    const std::string& Shown(const std::string& key) const {
        static const std::string none;
        auto it = shown_.find(key);
        return it == shown_.end() ? none : it->second;
    }
    /// Leaves the request `what` for whoever runs the scene.
    void Ask(std::string what) { asked_.push_back(std::move(what)); }
    /// The requests left since the last call, oldest first.
    std::vector<std::string> TakeAsked() { return std::exchange(asked_, {}); }

  private:
    std::map<std::string, std::string> shown_;
    std::vector<std::string> asked_;
};

}  // namespace Engine
