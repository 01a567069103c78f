#include "app/ExitBannerStep.h"

#include <vector>

#include "app/ModeFlags.h"
#include "app/SaverSession.h"
#include "exitbanner/ExitBanner.h"
#include "platform/Monitors.h"

namespace lumivane {

void DisplayExitBannerOf(const SaverSession& session)
{
    // A host's show and a run ended from outside end without the banner: nobody came back.
    if (Modes().HostMode || session.EndedFromOutside)
        return;
    ExitBannerSource source;
    source.PackagePath = session.ProgramFile;
    source.BlockPosition = session.Package.Blocks().ExitBanner;
    source.StoredSize = session.Trailer.ExitBannerStoredSize;
    source.Size = session.Trailer.ExitBannerSize;
    source.Type = session.Trailer.ExitBannerType;
    source.Url = session.Texts.ExitBannerUrl;
    const std::vector<Rect> monitors = MonitorList();
    DisplayExitBanner(source, monitors.empty() ? Rect{0, 0, 0, 0} : monitors.front());
}

}  // namespace lumivane
