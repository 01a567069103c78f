#include "app/SaverWindow.h"

namespace lumivane {

bool TSSWindow::ReadData(bool) { return true; }

}  // namespace lumivane
