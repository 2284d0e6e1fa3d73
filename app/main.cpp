// squashdash: the game executable, headless or in a desktop window (the node build: headless
// only). Its loop only drives the frames of the game that Start opened.
#include <iostream>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "app/start.h"

int main(int argc, char** argv) {
    Project::App::DesktopDevice device;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Project::App::RunToEnd(Project::App::Start(args, device, std::cout, std::cerr));
}
