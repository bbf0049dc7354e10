/*
 * Passes the arguments after the program's name to platform::Main and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "servers/platform/server.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::Main(args, std::cout, std::cerr);
}
