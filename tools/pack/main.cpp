/*
 * Hands the command line, without the program name, to RunPackCommand and returns its result.
 */
#include "pack/Cli.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return lumivane::pack::RunPackCommand(arguments, std::cout, std::cerr);
}
