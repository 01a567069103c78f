#pragma once

// Field tables of the fixed-size package records. Each record type is declared from one
// list of (kind, name, offset, length) rows; the same list gives the record's parser, its
// serialiser and the table that tools walk to print or fill the fields by name. A field
// therefore cannot be parsed but forgotten by the writer, or written but not shown.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace lumivane {

enum class FieldKind {
    Int32,        // signed little-endian 32-bit integer
    Byte,         // one byte used as a flag or small number
    Chars,        // Length single-byte characters, no length byte, read up to the first zero
    ShortString,  // one length byte, then room for Length characters (Length + 1 bytes)
};

template <FieldKind Kind>
struct FieldValue;
template <>
struct FieldValue<FieldKind::Int32> { using Type = std::int32_t; };
template <>
struct FieldValue<FieldKind::Byte> { using Type = std::uint8_t; };
template <>
struct FieldValue<FieldKind::Chars> { using Type = std::string; };
template <>
struct FieldValue<FieldKind::ShortString> { using Type = std::string; };

template <FieldKind Kind>
using FieldType = typename FieldValue<Kind>::Type;

// One row of a record's table. Exactly one of the member pointers is set, the one that
// matches Kind.
template <class Record>
struct FieldInfo {
    std::string_view Name;
    int Offset = 0;
    FieldKind Kind = FieldKind::Int32;
    int Length = 0;  // characters of a Chars or ShortString field; 4 or 1 otherwise
    std::int32_t Record::*Integer = nullptr;
    std::uint8_t Record::*Flag = nullptr;
    std::string Record::*Text = nullptr;

    // Bytes the field occupies in the record.
    int StoredSize() const { return Kind == FieldKind::ShortString ? Length + 1 : Length; }
};

template <class Record, FieldKind Kind, class Member>
constexpr FieldInfo<Record> MakeField(std::string_view name, int offset, int length, Member member)
{
    FieldInfo<Record> info{name, offset, Kind, length};
    if constexpr (Kind == FieldKind::Int32)
        info.Integer = member;
    else if constexpr (Kind == FieldKind::Byte)
        info.Flag = member;
    else
        info.Text = member;
    return info;
}

inline std::int32_t ReadInt32LE(const std::uint8_t* p)
{
    const std::uint32_t value = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(value);
}

inline void WriteInt32LE(std::uint8_t* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Reads every field of the table from the record's bytes. Texts never read past their
// room: a short string whose length byte claims more than the room is cut to the room.
template <class Record>
void ParseFields(const std::uint8_t* bytes, std::span<const FieldInfo<Record>> fields, Record& record)
{
    for (const FieldInfo<Record>& field : fields) {
        const std::uint8_t* p = bytes + field.Offset;
        switch (field.Kind) {
        case FieldKind::Int32:
            record.*field.Integer = ReadInt32LE(p);
            break;
        case FieldKind::Byte:
            record.*field.Flag = *p;
            break;
        case FieldKind::Chars: {
            const void* zero = std::memchr(p, 0, std::size_t(field.Length));
            const std::size_t length = zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - p)
                                            : std::size_t(field.Length);
            (record.*field.Text).assign(reinterpret_cast<const char*>(p), length);
            break;
        }
        case FieldKind::ShortString: {
            const std::size_t length = std::min<std::size_t>(p[0], std::size_t(field.Length));
            (record.*field.Text).assign(reinterpret_cast<const char*>(p + 1), length);
            break;
        }
        }
    }
}

// Writes every field into bytes, which the caller has zeroed (padding and reserved bytes
// stay zero). Texts longer than their room are cut to it.
template <class Record>
void SerializeFields(const Record& record, std::span<const FieldInfo<Record>> fields, std::uint8_t* bytes)
{
    for (const FieldInfo<Record>& field : fields) {
        std::uint8_t* p = bytes + field.Offset;
        switch (field.Kind) {
        case FieldKind::Int32:
            WriteInt32LE(p, record.*field.Integer);
            break;
        case FieldKind::Byte:
            *p = record.*field.Flag;
            break;
        case FieldKind::Chars: {
            const std::string& text = record.*field.Text;
            std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), std::size_t(field.Length)));
            break;
        }
        case FieldKind::ShortString: {
            const std::string& text = record.*field.Text;
            const std::size_t length = std::min<std::size_t>(text.size(), std::size_t(field.Length));
            p[0] = std::uint8_t(length);
            std::memcpy(p + 1, text.data(), length);
            break;
        }
        }
    }
}

template <class Record>
const FieldInfo<Record>* FindField(std::span<const FieldInfo<Record>> fields, std::string_view name)
{
    for (const FieldInfo<Record>& field : fields)
        if (field.Name == name)
            return &field;
    return nullptr;
}

}  // namespace lumivane

// Helpers for the record declarations: one macro declares a member from a row, the other
// turns the row into a table entry.
#define LUMIVANE_DECLARE_FIELD(kind, name, offset, length) \
    ::lumivane::FieldType<::lumivane::FieldKind::kind> name{};
#define LUMIVANE_DESCRIBE_FIELD(kind, name, offset, length) \
    ::lumivane::MakeField<RecordType, ::lumivane::FieldKind::kind>(#name, offset, length, &RecordType::name),
