/*
 * Supplies what the overlay tests share: a Qt application without a screen, one known font,
 * pictures and integers turned into bytes, a data provider in memory and a clock moved by hand.
 * The font check and the PNG encoder start the application themselves, so a test need not do it
 * first. The provider stores plain bytes under a name, and its setters use the byte helpers to
 * write what its getters read back. The virtual time installs itself for the whole process while
 * it lives, so two of them must not overlap.
 */
#pragma once

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "overlays/LocalTime.h"
#include "overlays/OverlayData.h"

namespace lumivane {

// The one application object of the test program (fonts and pictures need it), made on
// first use on the offscreen platform.
inline void EnsureGuiApplication()
{
    // Qt keeps referring to argc and argv for as long as the application lives, so they are static
    // and not locals of the first call.
    static int argc = 1;
    static char name[] = "lumivane-tests-overlays";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // The platform must be in the environment before the constructor below, which reads it. A
        // value already set is kept, so a run can still choose another platform.
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        new QGuiApplication(argc, argv);
    }
}

// The face every text test draws with: DejaVu Sans, installed by scripts/setup-debian.sh
// (fonts-dejavu-core). Tests check geometry and colours, never glyph pixels.
inline constexpr const char* kTestFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kTestFont = "DejaVu Sans";
inline bool TestFontAvailable()
{
    EnsureGuiApplication();
    // Tried once per run: later calls return the first answer. addApplicationFont gives -1 on
    // failure, hence the test for 0 or more.
    static const bool loaded = QFile::exists(kTestFontFile) && QFontDatabase::addApplicationFont(kTestFontFile) >= 0;
    return loaded;
}

inline std::vector<std::uint8_t> PngBytes(const Bitmap32& bitmap)
{
    EnsureGuiApplication();
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            image.setPixel(x, y, bitmap.Pixel(x, y));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

inline Bitmap32 Filled(int width, int height, Color32 color)
{
    Bitmap32 bitmap(width, height);
    bitmap.Clear(color);
    return bitmap;
}

// Lowest byte first, the order GetInteger puts together again: 0x01020304 becomes 04 03 02 01.
// Going through the unsigned type keeps the bit pattern of negative numbers, so -2 becomes FE FF
// FF FF.
inline std::vector<std::uint8_t> IntegerBytes(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Named data in memory, with the saver provider's rules (integers are exactly 4 bytes).
class FakeProvider final : public TOverlayDataProvider {
public:
    // Entries carry no type. A text of four characters also reads as an integer, and setting a key
    // again with another setter replaces its bytes.
    std::map<std::string, std::vector<std::uint8_t>> Entries;
    int Broadcasts = 0;

    void SetPicture(const std::string& key, const Bitmap32& picture) { Entries[key] = PngBytes(picture); }
    void SetInteger(const std::string& key, std::int32_t value) { Entries[key] = IntegerBytes(value); }
    void SetText(const std::string& key, const std::string& text) { Entries[key] = {text.begin(), text.end()}; }

    bool GetStream(MemoryStream& stream, std::string_view name) override
    {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end())
            return false;
        stream.Clear();
        stream.Write(it->second.data(), it->second.size());
        // Writing leaves the position behind the last byte, so it goes back to 0 for the reader.
        stream.SetPosition(0);
        return true;
    }
    bool GetString(std::string& text, std::string_view name) override
    {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end())
            return false;
        text.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool GetInteger(std::int32_t& value, std::string_view name) override
    {
        // A missing entry or one of the wrong size gives false and 0, whereas GetStream and
        // GetString leave their output untouched when the name is missing.
        value = 0;
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end() || it->second.size() != 4)
            return false;
        const auto& b = it->second;
        // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more moved
        // up 24 bits would reach the sign bit of an int.
        value = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24));
        return true;
    }
    bool Exists(std::string_view name) override { return Entries.count(std::string(name)) != 0; }
    void Broadcast(int) override { ++Broadcasts; }
};

// The virtual clock and a local time that moves with it, for one test.
class VirtualTime {
public:
    explicit VirtualTime(const LocalDateTime& start, std::uint32_t clockStart = 1000) : m_clock(clockStart), m_local(start)
    {
        InstallClock(&m_clock);
        m_local.Set(start);
        InstallLocalTime(&m_local);
    }
    ~VirtualTime()
    {
        // Both pointers are taken back before the members they point to are destroyed, in the
        // reverse order of installing.
        InstallLocalTime(nullptr);
        InstallClock(nullptr);
    }
    // The installed pointers are addresses inside this object, and a copy's destructor would
    // uninstall them while the first object is still in use.
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    void Advance(std::uint32_t ms) { m_clock.Advance(ms); }
    void SetLocal(const LocalDateTime& time) { m_local.Set(time); }
    std::uint32_t Now() { return m_clock.NowMs(); }

private:
    VirtualClock m_clock;
    ClockedLocalTime m_local;
};

}  // namespace lumivane
