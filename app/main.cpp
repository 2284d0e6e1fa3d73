// squashdash: the game executable.
#include <iostream>
#include <string>
#include <vector>

#include "app/session.h"

int main(int argc, char** argv) {
    // The arguments start after argv[0], so RunMain sees only what the user typed.
    std::vector<std::string> args(argv + 1, argv + argc);
    return Project::App::RunMain(args, std::cout, std::cerr);
}
