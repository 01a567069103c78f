/*
 * Reads and writes the bit fields, bytes, tags and script actions of a Flash file. The writer
 * packs bits into its last byte until that is full, while every whole-byte write first drops the
 * bits left over. The assembler appends actions to a buffer and notes branches and labels on the
 * side; offsets are filled in by Finish, once all labels are placed.
 */
#include "swf/SwfBits.h"

#include <algorithm>
#include <stdexcept>

namespace lumivane {

bool SwfBitReader::ReadUnsigned(int bits, std::uint32_t& value)
{
    // Checked before the first bit is taken, so a failed read leaves both the position and value
    // unchanged.
    if (bits < 0 || bits > 32 || m_bit + static_cast<std::size_t>(bits) > m_size * 8)
        return false;
    std::uint64_t result = 0;
    for (int i = 0; i < bits; ++i, ++m_bit) {
        // Bit 0 is the top bit of the first byte: position 10 is in byte 1, shifted down by 5.
        const int bit = (m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1;
        result = (result << 1) | static_cast<std::uint64_t>(bit);
    }
    value = static_cast<std::uint32_t>(result);
    return true;
}

bool SwfBitReader::ReadSigned(int bits, std::int32_t& value)
{
    std::uint32_t raw = 0;
    if (!ReadUnsigned(bits, raw))
        return false;
    // Without this, the sign test below would shift by -1.
    if (bits == 0) {
        value = 0;
        return true;
    }
    // Sign-extend in 64 bits: a 32-bit field needs no shift.
    std::int64_t wide = raw;
    // With 5 bits, 11110 reads as 30; its top bit is set, so 32 is taken off and the value is -2.
    if (raw & (std::uint64_t{1} << (bits - 1)))
        wide -= std::int64_t{1} << bits;
    value = static_cast<std::int32_t>(wide);
    return true;
}

// Rounds up: position 9 becomes 16, while 8 stays 8.
void SwfBitReader::Align() { m_bit = (m_bit + 7) / 8 * 8; }

// Writing 5 in 3 bits to an empty writer gives the byte 0xA0 with 5 bits free. Bits of the value
// above the given width are dropped.
void SwfBitWriter::WriteUnsigned(int bits, std::uint32_t value)
{
    for (int i = bits - 1; i >= 0; --i) {
        if (m_freeBits == 0) {
            m_bytes.push_back(0);
            m_freeBits = 8;
        }
        --m_freeBits;
        if ((value >> i) & 1u)
            m_bytes.back() = static_cast<std::uint8_t>(m_bytes.back() | (1u << m_freeBits));
    }
}

// The unused bits are already zero, as each byte starts out as 0; forgetting them makes the next
// write open a new byte.
void SwfBitWriter::Align() { m_freeBits = 0; }

void SwfBitWriter::U8(std::uint8_t value)
{
    Align();
    m_bytes.push_back(value);
}

void SwfBitWriter::U16(std::uint16_t value)
{
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
}

void SwfBitWriter::U32(std::uint32_t value)
{
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
}

void SwfBitWriter::Bytes(const std::vector<std::uint8_t>& bytes)
{
    Align();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void SwfBitWriter::String(std::string_view text)
{
    Align();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

int SignedBitsFor(std::initializer_list<std::int32_t> values)
{
    int bits = 1;
    for (const std::int32_t v : values) {
        // Negative values are mirrored so that both signs share one test: -4 becomes 3, and both 3
        // and -4 need 3 bits. 0 and -1 need one.
        const std::int64_t magnitude = v < 0 ? -(std::int64_t{v}) - 1 : std::int64_t{v};
        int needed = 1;
        while ((magnitude >> (needed - 1)) != 0)
            ++needed;
        bits = std::max(bits, needed);
    }
    return bits;
}

void AppendSwfTag(std::vector<std::uint8_t>& out, int code, const std::vector<std::uint8_t>& body)
{
    SwfBitWriter header;
    // 0x3F in the length bits marks the long header, so a body of exactly 63 bytes needs it too:
    // 62 bytes get a 2-byte header, 63 get 6.
    if (body.size() < 0x3F) {
        header.U16(static_cast<std::uint16_t>((code << 6) | static_cast<int>(body.size())));
    } else {
        header.U16(static_cast<std::uint16_t>((code << 6) | 0x3F));
        header.U32(static_cast<std::uint32_t>(body.size()));
    }
    out.insert(out.end(), header.Data().begin(), header.Data().end());
    out.insert(out.end(), body.begin(), body.end());
}

Avm1Code& Avm1Code::PushString(std::string_view text)
{
    // Counts the type byte and the terminating zero besides the text.
    const std::size_t length = text.size() + 2;
    m_code.push_back(0x96);
    m_code.push_back(static_cast<std::uint8_t>(length));
    m_code.push_back(static_cast<std::uint8_t>(length >> 8));
    m_code.push_back(0);  // string
    m_code.insert(m_code.end(), text.begin(), text.end());
    m_code.push_back(0);
    return *this;
}

Avm1Code& Avm1Code::PushInteger(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    // The 5 is the data length, a type byte and four value bytes, low byte first.
    m_code.insert(m_code.end(), {0x96, 5, 0, 7, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                 static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
    return *this;
}

Avm1Code& Avm1Code::Action(std::uint8_t code)
{
    m_code.push_back(code);
    return *this;
}

Avm1Code& Avm1Code::GetUrl(std::string_view url, std::string_view target)
{
    const std::size_t length = url.size() + target.size() + 2;
    m_code.push_back(0x83);
    m_code.push_back(static_cast<std::uint8_t>(length));
    m_code.push_back(static_cast<std::uint8_t>(length >> 8));
    m_code.insert(m_code.end(), url.begin(), url.end());
    m_code.push_back(0);
    m_code.insert(m_code.end(), target.begin(), target.end());
    m_code.push_back(0);
    return *this;
}

Avm1Code& Avm1Code::Branch(std::uint8_t code, int label)
{
    m_code.insert(m_code.end(), {code, 2, 0, 0, 0});
    // The last two bytes just added are a placeholder for the offset; their position is kept for
    // Finish.
    m_fixups.push_back({m_code.size() - 2, label});
    return *this;
}

Avm1Code& Avm1Code::Place(int label)
{
    // A label marks the current end of the code, so it names whatever action is added next.
    m_labels.emplace_back(label, m_code.size());
    return *this;
}

std::vector<std::uint8_t> Avm1Code::Finish() const
{
    // Patches a copy, so the assembler itself stays as it was.
    std::vector<std::uint8_t> code = m_code;
    for (const Fixup& fixup : m_fixups) {
        const auto found = std::find_if(m_labels.begin(), m_labels.end(),
                                        [&](const auto& label) { return label.first == fixup.Label; });
        if (found == m_labels.end())
            throw std::logic_error("Avm1Code: a branch to a label that was never placed");
        // Offsets count from the end of the branch: one at the very start has At = 3 and ends at
        // 5, so a label at 12 gives 7.
        const auto offset = static_cast<std::int64_t>(found->second) - static_cast<std::int64_t>(fixup.At + 2);
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(offset));
        code[fixup.At] = static_cast<std::uint8_t>(u);
        code[fixup.At + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    code.push_back(0);
    return code;
}

}  // namespace lumivane
