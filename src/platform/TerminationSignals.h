#pragma once

#include <functional>

namespace lumivane {

// SIGTERM, SIGINT and SIGHUP as an orderly end of the run. The handlers only write the
// signal's number into a pipe; the user-interface thread reads it there and runs the end.
// A second signal, while that end is still running, ends the process at once.
//
// Install() goes first in the program, so that a signal arriving during start-up is kept;
// SetHandler() connects the pipe to the event loop once the program can act on it. A
// signal that arrived before that is handed over as soon as the handler is set.
class TerminationSignals {
public:
    using Handler = std::function<void(int signal)>;
    static void Install();
    // Needs the application object; an empty handler disconnects.
    static void SetHandler(Handler handler);
    // The status a second signal ends the process with: 128 + the signal's number, as
    // shells report a process ended by a signal.
    static int ImmediateExitStatus(int signal) { return 128 + signal; }
};

}  // namespace lumivane
