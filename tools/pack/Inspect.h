#pragma once

#include "package/PackageReader.h"

#include <QJsonObject>

#include <ostream>
#include <string>

namespace lumivane::pack {

// What `lumivane-pack inspect` shows, read through the engine's own reader. Both throw
// PackageError for a damaged file.
QJsonObject InspectToJson(const PackageContents& contents);
void InspectToText(const PackageContents& contents, std::ostream& out);

}  // namespace lumivane::pack
