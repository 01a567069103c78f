#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivane {

// Bit fields of a Flash file are written most significant bit first; byte values are
// little-endian. The reader never reads past its end: a field that does not fit fails.
class SwfBitReader {
public:
    SwfBitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // False when the field runs past the end of the data.
    bool ReadUnsigned(int bits, std::uint32_t& value);
    bool ReadSigned(int bits, std::int32_t& value);
    // Moves to the next whole byte.
    void Align();
    std::size_t BytePosition() const { return (m_bit + 7) / 8; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_bit = 0;
};

class SwfBitWriter {
public:
    void WriteUnsigned(int bits, std::uint32_t value);
    void WriteSigned(int bits, std::int32_t value) { WriteUnsigned(bits, static_cast<std::uint32_t>(value)); }
    void Align();
    void U8(std::uint8_t value);
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Bytes(const std::vector<std::uint8_t>& bytes);
    void String(std::string_view text);  // with its terminating zero
    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_freeBits = 0;  // unused low bits of the last byte
};

// The number of bits a signed field needs to hold every one of the values.
int SignedBitsFor(std::initializer_list<std::int32_t> values);

// A tag: its code and body, with the short or the long header as the body's size needs.
void AppendSwfTag(std::vector<std::uint8_t>& out, int code, const std::vector<std::uint8_t>& body);

// The tag codes this code base reads or writes.
namespace SwfTag {
constexpr int End = 0;
constexpr int ShowFrame = 1;
constexpr int DefineShape = 2;
constexpr int SetBackgroundColor = 9;
constexpr int DoAction = 12;
constexpr int DefineSound = 14;
constexpr int StartSound = 15;
constexpr int PlaceObject2 = 26;
constexpr int DefineSprite = 39;
constexpr int FileAttributes = 69;
}  // namespace SwfTag

// A small assembler for the first script machine's byte code, enough for the few actions
// the engine and its tools write.
class Avm1Code {
public:
    Avm1Code& PushString(std::string_view text);
    Avm1Code& PushInteger(std::int32_t value);
    Avm1Code& Action(std::uint8_t code);  // an action without data
    Avm1Code& GetUrl(std::string_view url, std::string_view target);
    // A forward jump (If or Jump) to a label placed later by Place; labels are small numbers.
    Avm1Code& If(int label) { return Branch(0x9D, label); }
    Avm1Code& Jump(int label) { return Branch(0x99, label); }
    Avm1Code& Place(int label);
    // The code with every branch resolved and the closing End action.
    std::vector<std::uint8_t> Finish() const;

    static constexpr std::uint8_t Stop = 0x07;
    static constexpr std::uint8_t Add2 = 0x47;
    static constexpr std::uint8_t Less = 0x0F;
    static constexpr std::uint8_t Not = 0x12;
    static constexpr std::uint8_t Equals2 = 0x49;
    static constexpr std::uint8_t GetVariable = 0x1C;
    static constexpr std::uint8_t SetVariable = 0x1D;
    static constexpr std::uint8_t GetProperty = 0x22;

private:
    Avm1Code& Branch(std::uint8_t code, int label);

    struct Fixup {
        std::size_t At;  // where the 16-bit offset goes; the offset counts from At + 2
        int Label;
    };
    std::vector<std::uint8_t> m_code;
    std::vector<Fixup> m_fixups;
    std::vector<std::pair<int, std::size_t>> m_labels;
};

}  // namespace lumivane
