// lumivane-effect: plays one transition effect between two pictures with the engine's own
// code on a virtual clock, on a screen composed as the saver composes it, and writes its
// frames as pictures, a numbered series or an animated GIF. See Cli.h and --help.

#include <QCoreApplication>

#include "effect/Cli.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return lumivane::effect::RunEffectCommand(argc, argv);
}
