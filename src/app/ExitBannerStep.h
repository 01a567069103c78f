#pragma once

namespace lumivane {

struct SaverSession;

// The end of a full-screen or presentation run: the package's exit banner, centred on the
// primary screen, once per run.
void DisplayExitBannerOf(const SaverSession& session);

}  // namespace lumivane
