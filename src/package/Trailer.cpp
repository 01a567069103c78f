/*
 * Reads and writes the trailer through one shared field table, so both directions use the same
 * offsets.
 */
#include "package/Trailer.h"

namespace lumivane {

std::span<const FieldInfo<TPackageTrailer>> TrailerFields()
{
    using RecordType = TPackageTrailer;
    // Static storage keeps the rows alive after the return, since the span only points to them.
    static const FieldInfo<TPackageTrailer> fields[] = {LUMIVANE_TRAILER_FIELDS(LUMIVANE_DESCRIBE_FIELD)};
    return fields;
}

TPackageTrailer ParseTrailer(const std::uint8_t* bytes)
{
    TPackageTrailer trailer;
    ParseFields(bytes, TrailerFields(), trailer);
    return trailer;
}

std::array<std::uint8_t, kTrailerSize> SerializeTrailer(const TPackageTrailer& trailer)
{
    std::array<std::uint8_t, kTrailerSize> bytes{};
    SerializeFields(trailer, TrailerFields(), bytes.data());
    return bytes;
}

}  // namespace lumivane
