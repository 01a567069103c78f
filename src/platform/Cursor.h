#pragma once

namespace lumivane {

// Shows or hides the mouse cursor over the program's windows by one step of a display
// counter, like the system call it stands in for: the cursor is visible while the counter
// is not negative. Hiding twice needs showing twice.
void ShowCursorOnce(bool show);

}  // namespace lumivane
