/*
 * Turns the field lists of the four record types into tables and runs parsing and serialising
 * through them. The public functions only pair a record type with its table and size; the Parse
 * and Serialize templates do the shared work, so a layout change belongs in the field list.
 */
#include "package/Records.h"

namespace lumivane {

std::span<const FieldInfo<TSaverItem>> SaverItemFields()
{
    using RecordType = TSaverItem;
    // Static storage is required: the returned span only points at the array, which is built on
    // the first call.
    static const FieldInfo<TSaverItem> fields[] = {LUMIVANE_SAVER_ITEM_FIELDS(LUMIVANE_DESCRIBE_FIELD)};
    return fields;
}

std::span<const FieldInfo<TMaskRecord>> MaskRecordFields()
{
    using RecordType = TMaskRecord;
    static const FieldInfo<TMaskRecord> fields[] = {LUMIVANE_MASK_RECORD_FIELDS(LUMIVANE_DESCRIBE_FIELD)};
    return fields;
}

std::span<const FieldInfo<TEnterSoundRecord>> EnterSoundRecordFields()
{
    using RecordType = TEnterSoundRecord;
    static const FieldInfo<TEnterSoundRecord> fields[] = {
        LUMIVANE_ENTER_SOUND_RECORD_FIELDS(LUMIVANE_DESCRIBE_FIELD)};
    return fields;
}

std::span<const FieldInfo<TNamedDataEntry>> NamedDataEntryFields()
{
    using RecordType = TNamedDataEntry;
    static const FieldInfo<TNamedDataEntry> fields[] = {
        LUMIVANE_NAMED_DATA_ENTRY_FIELDS(LUMIVANE_DESCRIBE_FIELD)};
    return fields;
}

namespace {

// No length is passed or checked, so bytes must cover the whole record.
template <class Record>
Record Parse(const std::uint8_t* bytes, std::span<const FieldInfo<Record>> fields)
{
    Record record;
    ParseFields(bytes, fields, record);
    return record;
}

template <std::size_t Size, class Record>
std::array<std::uint8_t, Size> Serialize(const Record& record, std::span<const FieldInfo<Record>> fields)
{
    // Starts zeroed because SerializeFields writes only the listed fields. In a saver item, Type
    // fills bytes 12 to 16 and the next field starts at 20, so bytes 17 to 19 stay 0.
    std::array<std::uint8_t, Size> bytes{};
    SerializeFields(record, fields, bytes.data());
    return bytes;
}

}  // namespace

TSaverItem ParseSaverItem(const std::uint8_t* bytes) { return Parse(bytes, SaverItemFields()); }
TMaskRecord ParseMaskRecord(const std::uint8_t* bytes) { return Parse(bytes, MaskRecordFields()); }
TEnterSoundRecord ParseEnterSoundRecord(const std::uint8_t* bytes) { return Parse(bytes, EnterSoundRecordFields()); }
TNamedDataEntry ParseNamedDataEntry(const std::uint8_t* bytes) { return Parse(bytes, NamedDataEntryFields()); }

std::array<std::uint8_t, kSaverItemSize> SerializeSaverItem(const TSaverItem& item)
{
    return Serialize<kSaverItemSize>(item, SaverItemFields());
}

std::array<std::uint8_t, kMaskRecordSize> SerializeMaskRecord(const TMaskRecord& mask)
{
    return Serialize<kMaskRecordSize>(mask, MaskRecordFields());
}

std::array<std::uint8_t, kEnterSoundRecordSize> SerializeEnterSoundRecord(const TEnterSoundRecord& sound)
{
    return Serialize<kEnterSoundRecordSize>(sound, EnterSoundRecordFields());
}

std::array<std::uint8_t, kNamedDataEntrySize> SerializeNamedDataEntry(const TNamedDataEntry& entry)
{
    // Name is written as it stands; a caller that wants the space-padded form must pass it through
    // NamedDataKey first.
    return Serialize<kNamedDataEntrySize>(entry, NamedDataEntryFields());
}

std::string NamedDataKey(std::string_view key)
{
    std::string padded(key.substr(0, kNamedDataKeyLength));
    // "LOGO" gains twelve spaces, an empty key becomes sixteen, and a longer key was already cut
    // above.
    padded.resize(kNamedDataKeyLength, ' ');
    return padded;
}

}  // namespace lumivane
