/*
 * Shapes messages into single lines, leaving escaping and shortening to the engine's helpers.
 */
#include "app/tell.h"

#include "engine/message.h"

namespace Project::App {

std::string ShownPath(const std::string& path) {
    return Engine::Excerpt(path, Engine::kPathExcerptBytes);
}

void Tell(std::ostream& err, const std::string& message) {
    err << "squashdash: " << Engine::Escaped(message) << "\n";
}

std::string OneLine(const std::string& message) {
    size_t end = message.find('\n');
    if (end == std::string::npos) return message;
    // A newline that ends the message opens no further line: "a\nb\n" gives "a (and 1 more)".
    size_t more = 0;
    for (size_t i = end; i < message.size(); ++i)
        if (message[i] == '\n' && i + 1 < message.size()) ++more;
    return message.substr(0, end) + " (and " + std::to_string(more) + " more)";
}

}  // namespace Project::App
