#include "app/SaverSession.h"

#include <QFile>
#include <QImage>
#include <exception>

#include "common/Trace.h"
#include "package/Preview.h"
#include "package/TempFolder.h"

namespace lumivane {

SaverSession::SaverSession(std::string programFile) : ProgramFile(programFile), Package(std::move(programFile)) {}

std::string SaverSession::SettingsKey() const { return SaverSettingsKey(Texts.SaverName); }

bool SaverSession::LoadPreviewPicture(QImage& picture) const
{
    const std::string file = ExtractPreviewPicture(ProgramFile);
    if (file.empty())
        return false;
    const bool loaded = picture.load(QString::fromStdString(file));
    QFile::remove(QString::fromStdString(file));
    return loaded && !picture.isNull();
}

std::string SaverSession::TempFolder() const
{
    try {
        return GetTempFolder();
    } catch (const std::exception& error) {
        Trace(std::string("No temporary folder: ") + error.what());
        return {};
    }
}

void SaverSession::SaveSettings()
{
    lumivane::SaveSettings(Store, Texts.SaverName, Settings);
}

}  // namespace lumivane
