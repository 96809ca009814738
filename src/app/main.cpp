#include <iostream>
#include <string>

#include "core/utils/build_info.h"

int main(int argc, char** argv) {
    std::cout << "Fernhollow " << fernhollow::applicationVersion() << " (DuckDB "
              << fernhollow::duckDbLibraryVersion() << ")\n"
              << "Usage: fernhollow [project.qxj]\n"
              << "       fernhollow --batch --run-flow <flow> <project.qxj> [--log <file>]\n"
              << "       fernhollow --batch --run-script <script> <project.qxj> [--log <file>]\n";
    (void)argc;
    (void)argv;
    return 0;
}
