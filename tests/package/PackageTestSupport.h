#pragma once

#include "package/RecordFields.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumivane::testing {

// The whole content of a file, byte for byte (empty when it cannot be read).
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test, removed afterwards; LUMIVANE_TEMP_DIR points into it so that
// extraction never touches the user's real temporary folder.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/lumivane-package-test-XXXXXX";
        m_path = ::mkdtemp(pattern);
        ::setenv("LUMIVANE_TEMP_DIR", (m_path + "/temp").c_str(), 1);
    }
    ~ScratchFolder()
    {
        ::unsetenv("LUMIVANE_TEMP_DIR");
        std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Gives every field of a record a value of its own, derived from the field's position in
// the table and a seed, so that a swapped, lost or shifted field shows in a comparison.
template <class Record>
void FillDistinct(Record& record, std::span<const FieldInfo<Record>> fields, int seed)
{
    int index = 0;
    for (const FieldInfo<Record>& field : fields) {
        ++index;
        switch (field.Kind) {
        case FieldKind::Int32:
            record.*field.Integer = (index % 3 == 0 ? -1 : 1) * (seed * 100000 + index * 257 + 1);
            break;
        case FieldKind::Byte:
            record.*field.Flag = std::uint8_t(seed * 31 + index);
            break;
        case FieldKind::Chars:
        case FieldKind::ShortString: {
            std::string text = std::string(field.Name) + std::to_string(seed);
            if (field.Kind == FieldKind::ShortString)
                text += "\xE9\xFF";  // bytes above 127 survive as single bytes
            record.*field.Text = text.substr(0, std::size_t(field.Length));
            break;
        }
        }
    }
}

// Compares field by field and names the field that differs.
template <class Record>
void ExpectSameFields(const Record& expected, const Record& actual, std::span<const FieldInfo<Record>> fields,
                      const std::string& where = {})
{
    for (const FieldInfo<Record>& field : fields) {
        SCOPED_TRACE(where + std::string(field.Name));
        switch (field.Kind) {
        case FieldKind::Int32:
            EXPECT_EQ(expected.*field.Integer, actual.*field.Integer);
            break;
        case FieldKind::Byte:
            EXPECT_EQ(int(expected.*field.Flag), int(actual.*field.Flag));
            break;
        case FieldKind::Chars:
        case FieldKind::ShortString:
            EXPECT_EQ(expected.*field.Text, actual.*field.Text);
            break;
        }
    }
}

}  // namespace lumivane::testing
