#pragma once

#include <string>

namespace lumivane {

// Opens an address with the desktop's URL handler. The address is handed over as one
// argument, never through a shell. LUMIVANE_OPEN_COMMAND names another program to start
// with the address as its only argument (tests use it to see what would be opened). The
// address is a package text (Windows-1252) or plain ASCII.
void OpenAddress(const std::string& address);

// Facilities of the original platform that have no counterpart here. Each is a deliberate
// no-op, kept so the callers read as the lifecycle they implement.

// Telling the system that a saver runs (which also locked the system keys there). The
// desktop's own screen locker owns that on Linux.
void SetScreenSaverRunning(bool running);
// The system-wide saver password belongs to the desktop's locker: changing it here ends
// the run at once, and the check on exit always passes.
void ChangeSaverPassword(unsigned long long parentWindow);
bool VerifySaverPassword();
// The two Print Screen hot keys did nothing but keep the keys away from other programs.
void RegisterSaverHotKeys();
void UnregisterSaverHotKeys();
// Disabling and re-enabling the system's display settings window during a settings run.
void EnableDisplayPropertiesWindow(bool enabled);

}  // namespace lumivane
