/*
 * Reads the overlays' named entries from the package and keeps a small list of name and text pairs
 * that overlays share. GetString goes through GetStream, so both have the same size limit and turn
 * standard exceptions into a false result; GetInteger asks the package directly and has its own
 * catch. Broadcast passes a code on to the overlays.
 */
#include "overlays/OverlayData.h"

#include <exception>

#include "common/Trace.h"
#include "overlays/OverlayAnimation.h"
#include "package/PackageReader.h"

namespace lumivane {

std::string TOverlayDataProvider::GetValue(std::string_view name) const
{
    for (const auto& [key, value] : m_values)
        if (key == name)
            return value;
    return {};
}

// Replaces an existing pair, so a name occurs at most once and GetValue's first match is its
// current value.
void TOverlayDataProvider::SetValue(std::string_view name, std::string value)
{
    for (auto& [key, existing] : m_values)
        if (key == name) {
            existing = std::move(value);
            return;
        }
    m_values.emplace_back(std::string(name), std::move(value));
}

bool TSaverDataProvider::GetStream(MemoryStream& stream, std::string_view name)
{
    // An overlay that cannot read its data is skipped; the show goes on.
    try {
        // Looked up first so that the entry's recorded size is checked before its bytes are read.
        const TNamedDataEntry* entry = m_package.FindNamedData(name);
        if (!entry || entry->Size < 0 || entry->Size > MaxOverlayEntryBytes)
            return false;
        return m_package.ReadNamedStream(stream, name);
    } catch (const std::exception& error) {
        Trace(std::string("Overlay data not read: ") + error.what());
        return false;
    }
}

bool TSaverDataProvider::GetString(std::string& text, std::string_view name)
{
    MemoryStream stream;
    if (!GetStream(stream, name))
        return false;
    text.assign(stream.Bytes().begin(), stream.Bytes().end());
    return true;
}

bool TSaverDataProvider::GetInteger(std::int32_t& value, std::string_view name)
{
    try {
        return m_package.ReadNamedInteger(value, name);
    } catch (const std::exception& error) {
        Trace(std::string("Overlay data not read: ") + error.what());
        // Callers get 0 even if the read had set value before throwing.
        value = 0;
        return false;
    }
}

bool TSaverDataProvider::Exists(std::string_view name) { return m_package.NamedDataExists(name); }

void TSaverDataProvider::Broadcast(int code)
{
    for (auto& list : m_overlays.Lists)
        for (auto& overlay : list)
            if (overlay)
                overlay->Notify(code);
}

}  // namespace lumivane
