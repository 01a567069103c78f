#pragma once

#include "package/RecordFields.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumivane {

inline constexpr int kSaverItemSize = 840;
inline constexpr int kMaskRecordSize = 16;
inline constexpr int kEnterSoundRecordSize = 20;
inline constexpr int kNamedDataEntrySize = 28;
inline constexpr int kNamedDataKeyLength = 16;

// Item record of the item table; melody records share the layout (the engine reads only
// Offset, Size, CompressedSize and Type of a melody, and a melody's Offset counts from the
// start of the melody table instead of from PackageStart).
#define LUMIVANE_SAVER_ITEM_FIELDS(X)        \
    X(Int32, Offset, 0, 4)                   \
    X(Int32, Size, 4, 4)                     \
    X(Int32, CompressedSize, 8, 4)           \
    X(Chars, Type, 12, 5)                    \
    X(Int32, LabelPosition, 20, 4)           \
    X(Int32, LabelFontColor, 24, 4)          \
    X(Int32, LabelX, 28, 4)                  \
    X(Int32, LabelY, 32, 4)                  \
    X(Int32, LabelBackColor, 36, 4)          \
    X(ShortString, LabelFontName, 40, 251)   \
    X(Int32, LabelFontStyle, 292, 4)         \
    X(Int32, LabelFontSize, 296, 4)          \
    X(ShortString, Caption, 300, 251)        \
    X(Int32, LabelTransparent, 552, 4)       \
    X(Int32, LabelAntialiased, 556, 4)       \
    X(Int32, LabelShadow, 560, 4)            \
    X(Int32, DurationSeconds, 564, 4)        \
    X(Int32, SizeMode, 568, 4)               \
    X(Int32, MaskIndex, 572, 4)              \
    X(Int32, EnterSoundIndex, 576, 4)        \
    X(Int32, ItemFlags, 580, 4)              \
    X(ShortString, ItemEffects, 584, 251)    \
    X(Int32, ItemEffectSpeed, 836, 4)

#define LUMIVANE_MASK_RECORD_FIELDS(X) \
    X(Int32, Offset, 0, 4)             \
    X(Int32, Size, 4, 4)               \
    X(Int32, CompressedSize, 8, 4)     \
    X(Byte, Kind, 12, 1)

#define LUMIVANE_ENTER_SOUND_RECORD_FIELDS(X) \
    X(Int32, Offset, 0, 4)                    \
    X(Int32, Size, 4, 4)                      \
    X(Int32, CompressedSize, 8, 4)            \
    X(ShortString, Ext, 12, 7)

#define LUMIVANE_NAMED_DATA_ENTRY_FIELDS(X) \
    X(ShortString, Name, 0, 16)             \
    X(Int32, Offset, 20, 4)                 \
    X(Int32, Size, 24, 4)

// Offset counts from PackageStart; Size is the inflated size (the stored size when raw);
// CompressedSize 0 or less means the data is stored raw.
struct TSaverItem {
    LUMIVANE_SAVER_ITEM_FIELDS(LUMIVANE_DECLARE_FIELD)
};

// Kind: 0 BMP, 1 PNG, any other value GIF.
struct TMaskRecord {
    LUMIVANE_MASK_RECORD_FIELDS(LUMIVANE_DECLARE_FIELD)
};

struct TEnterSoundRecord {
    LUMIVANE_ENTER_SOUND_RECORD_FIELDS(LUMIVANE_DECLARE_FIELD)
};

// Name is the key, 16 characters padded with spaces; Offset counts from the first byte
// after the directory; named data is always raw.
struct TNamedDataEntry {
    LUMIVANE_NAMED_DATA_ENTRY_FIELDS(LUMIVANE_DECLARE_FIELD)
};

using TNamedDataLookupArray = std::vector<TNamedDataEntry>;

// Per item: the outside file holding the item's data; empty for items stored in the
// package. Items appended by content updates have Offset, Size and CompressedSize 0.
struct TExtraIMGData {
    std::string FileName;
};

std::span<const FieldInfo<TSaverItem>> SaverItemFields();
std::span<const FieldInfo<TMaskRecord>> MaskRecordFields();
std::span<const FieldInfo<TEnterSoundRecord>> EnterSoundRecordFields();
std::span<const FieldInfo<TNamedDataEntry>> NamedDataEntryFields();

TSaverItem ParseSaverItem(const std::uint8_t* bytes);  // kSaverItemSize bytes
TMaskRecord ParseMaskRecord(const std::uint8_t* bytes);
TEnterSoundRecord ParseEnterSoundRecord(const std::uint8_t* bytes);
TNamedDataEntry ParseNamedDataEntry(const std::uint8_t* bytes);

std::array<std::uint8_t, kSaverItemSize> SerializeSaverItem(const TSaverItem& item);
std::array<std::uint8_t, kMaskRecordSize> SerializeMaskRecord(const TMaskRecord& mask);
std::array<std::uint8_t, kEnterSoundRecordSize> SerializeEnterSoundRecord(const TEnterSoundRecord& sound);
std::array<std::uint8_t, kNamedDataEntrySize> SerializeNamedDataEntry(const TNamedDataEntry& entry);

// A key as stored in the directory: padded on the right with spaces to 16 characters, or
// cut to its first 16.
std::string NamedDataKey(std::string_view key);

}  // namespace lumivane
