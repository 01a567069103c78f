/*
 * Shared helpers for the pack tests: whole-file reading and writing, a throwaway home folder, a
 * small script in place of the engine, and JPEGs with a hand-built EXIF block. ScratchHome changes
 * environment variables of the whole process, so its lifetime should enclose all work that looks
 * at HOME, and two of them should not overlap on different threads. ExifTiff lays out the metadata
 * bytes and JpegWithExif splices them into a picture that Qt has encoded.
 */
#pragma once

#include "pack/PackageWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivane::testing {

using pack::Bytes;

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read straight afterwards.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline void WriteBytesTo(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadBytesFrom(const std::string& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A fresh folder per test with HOME and XDG_DATA_HOME inside it, removed afterwards.
class ScratchHome {
public:
    ScratchHome()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lumivane-pack-test-XXXXXX";
        m_path = ::mkdtemp(pattern);
        // Only variables that are set get saved. The destructor unsets both before restoring, so
        // one that was unset before the test is unset again after it.
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
            if (const char* value = std::getenv(name))
                m_saved.emplace_back(name, value);
        ::mkdir((m_path + "/home").c_str(), 0700);
        ::setenv("HOME", (m_path + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    }
    ~ScratchHome()
    {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : m_saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Home(const std::string& name) const { return m_path + "/home/" + name; }

private:
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// Stands in for the engine: any executable file does, the package goes after it.
inline std::string MakeFakeEngine(const std::string& path)
{
    WriteText(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// An EXIF block (TIFF body) with an orientation and dates, in either byte order.
inline Bytes ExifTiff(bool bigEndian, std::optional<int> orientation, const char* dateTimeOriginal,
                      const char* dateTime = nullptr)
{
    Bytes out;
    auto u16 = [&](std::uint32_t v) {
        const std::uint8_t high = std::uint8_t(v >> 8), low = std::uint8_t(v);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    };
    // The halves swap along with the bytes: 8 becomes 00 00 00 08 in big-endian order and 08 00 00
    // 00 in little-endian order.
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    // The TIFF header: "MM" or "II" for the byte order, the fixed number 42, then the offset of
    // the first directory, which follows directly at 8.
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    // IFD0 at 8: orientation, DateTime, the EXIF directory pointer.
    const std::uint16_t count = 3;
    // A directory is a two-byte count, 12 bytes per entry and a four-byte link to the next. With
    // three entries this one ends at 8 + 2 + 36 + 4 = 50, the EXIF directory ends at 68, and the
    // two dates lie at 68 and 88. Adding an entry means raising count, or all these offsets go
    // wrong.
    const std::uint32_t ifd0End = 8 + 2 + 12 * count + 4;
    const std::uint32_t exifIfd = ifd0End;                 // one entry
    const std::uint32_t exifEnd = exifIfd + 2 + 12 + 4;
    const std::uint32_t dateAt = exifEnd;                  // 20 bytes each
    const std::uint32_t originalAt = exifEnd + 20;
    u16(count);
    u16(0x0112);
    u16(3);
    u32(1);
    // A short value fills the first two bytes of the four-byte value field in either byte order,
    // so padding follows it. A missing orientation is written as 0, outside the valid range of 1
    // to 8, which keeps the layout fixed.
    u16(orientation.value_or(0));
    u16(0);
    u16(0x0132);
    u16(2);
    // A missing date has length 0, but its 20 bytes are still written below so that the offsets
    // hold.
    u32(dateTime ? 20 : 0);
    u32(dateAt);
    u16(0x8769);
    u16(4);
    u32(1);
    u32(exifIfd);
    u32(0);
    u16(1);
    u16(0x9003);
    u16(2);
    u32(dateTimeOriginal ? 20 : 0);
    u32(originalAt);
    u32(0);
    // The order must match dateAt and originalAt. A date such as "2022:05:03 10:00:00" has 19
    // characters, and the padding adds its closing zero.
    for (const char* text : {dateTime, dateTimeOriginal}) {
        std::string padded = text ? text : "";
        padded.resize(20, '\0');
        for (char c : padded)
            out.push_back(std::uint8_t(c));
    }
    return out;
}

// A JPEG of one colour with an APP1 "Exif" segment holding `tiff` right after its start.
inline Bytes JpegWithExif(int width, int height, QColor color, const Bytes& tiff)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    Bytes jpeg(data.begin(), data.end());
    if (tiff.empty())
        return jpeg;
    Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the marker. The 108 bytes from ExifTiff
    // make a segment of 118, so 116 is stored, high byte first.
    const std::size_t length = segment.size() - 2;
    segment[2] = std::uint8_t(length >> 8);
    segment[3] = std::uint8_t(length);
    // The first two bytes of a JPEG are its start marker, which has to stay in front.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

}  // namespace lumivane::testing
