#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/MemoryStream.h"

namespace lumivane {

class PackageReader;
struct TAnimatedOverlays;

// Where the animated overlays read their pictures and settings ("o:" keys of the package's
// named data), and the scratch board through which they share their chosen corners
// ("ClockPos", "CalendPos").
class TOverlayDataProvider {
public:
    virtual ~TOverlayDataProvider() = default;

    // The entry's bytes, the stream rewound to 0.
    virtual bool GetStream(MemoryStream& stream, std::string_view name) = 0;
    // The entry's bytes as a text of the same length.
    virtual bool GetString(std::string& text, std::string_view name) = 0;
    // The entry's 4 bytes as a signed little-endian integer; an entry of another length is
    // not found and leaves value 0.
    virtual bool GetInteger(std::int32_t& value, std::string_view name) = 0;
    virtual bool Exists(std::string_view name) = 0;
    // Notify(code) on every animated overlay of every screen, screen 0 to 4, slot order.
    virtual void Broadcast(int code) = 0;

    // "" when the name has no value.
    std::string GetValue(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);

private:
    std::vector<std::pair<std::string, std::string>> m_values;
};

// The saver's provider: the package's named data (names match on their first 16
// characters) and the window's animated overlays.
class TSaverDataProvider final : public TOverlayDataProvider {
public:
    TSaverDataProvider(const PackageReader& package, TAnimatedOverlays& overlays)
        : m_package(package), m_overlays(overlays)
    {
    }

    bool GetStream(MemoryStream& stream, std::string_view name) override;
    bool GetString(std::string& text, std::string_view name) override;
    bool GetInteger(std::int32_t& value, std::string_view name) override;
    bool Exists(std::string_view name) override;
    void Broadcast(int code) override;

private:
    const PackageReader& m_package;
    TAnimatedOverlays& m_overlays;
};

// Named entries larger than this are not read (no overlay picture or setting comes near).
inline constexpr std::int64_t MaxOverlayEntryBytes = 64 << 20;

}  // namespace lumivane
