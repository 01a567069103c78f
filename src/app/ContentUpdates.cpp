/*
 * Turns the update commands a worker delivers into items of the running show and records them so
 * that later runs show them too. Start hands the worker its hooks and the addresses already in the
 * store before it lets it run. Add then writes the file, checks it, appends the item to the
 * session and records its slot, in that order. At a later start-up AppendStoredUpdates rebuilds
 * items from those slots through the same AppendUpdateItem. Exceptions from the store or the files
 * are traced and dropped, so a failed update does not end the show. The session is held by
 * reference and must outlive the service.
 */
#include "app/ContentUpdates.h"

#include <algorithm>
#include <cctype>

#include "app/SaverSession.h"
#include "common/Trace.h"
#include "display/Composer.h"
#include "net/MediaUpdateThread.h"
#include "net/UpdateStore.h"
#include "overlays/OverlayPlacement.h"
#include "platform/ImageDecoder.h"
#include "platform/files/Files.h"

namespace lumivane {

namespace {

// Delphi's Copy: at most `count` characters from the 1-based `index`, fewer at the end.
std::string Copy(const std::string& text, std::size_t index, std::size_t count)
{
    // Index 0 would wrap in the subtraction below, and substr throws for a start beyond the end;
    // both cases give an empty text instead.
    if (index < 1 || index > text.size())
        return {};
    return text.substr(index - 1, count);
}

// Accepts an optional sign and one to ten digits, nothing else: "+", "12px" and " 12" give no
// value. Ten digits fit in 64 bits but may exceed 32, so callers check the range before they
// narrow the result.
std::optional<std::int64_t> Decimal(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Offsets outside 0 to 1000 are replaced by 50, not clamped: "1000" stays 1000, while "1001", "-1"
// and an empty text all give 50.
std::int32_t LabelOffset(const std::string& text)
{
    const auto value = Decimal(text);
    return value && *value >= 0 && *value <= 1000 ? static_cast<std::int32_t>(*value) : 50;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The picture check of an added file: the decoder its extension names must read it.
bool DecodesAsPicture(const std::string& path, const std::string& extension)
{
    // An extension without a graphic kind is refused before the file is opened.
    if (CreateGraphicForExtension(Upper(extension)).empty())
        return false;
    Bitmap32 picture;
    return DecodePicture(path, picture);
}

}  // namespace

std::int32_t UpdateColor(const std::string& text)
{
    constexpr std::int32_t kWhite = 0xFFFFFF;
    if (text.empty())
        return kWhite;
    // The pairs are taken in reverse order: "#FF8000" gives "00", "80" and "FF", so 0x0080FF with
    // red in the lowest byte. A short text still counts with the digits it has: "#FF" is read as
    // 0xFF. At most six digits come together, so stoul cannot overflow.
    const std::string hex = Copy(text, 6, 2) + Copy(text, 4, 2) + Copy(text, 2, 2);
    if (hex.empty() || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return kWhite;
    return static_cast<std::int32_t>(std::stoul(hex, nullptr, 16));
}

std::string FileExtension(const std::string& name)
{
    // A dot counts only after the last slash: "/a.b/movie" has no extension, "/a.b/movie.swf"
    // gives ".swf".
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

TSaverItem UpdateItem(const TUpdateCommand& c, const std::string& extension)
{
    TSaverItem item{};
    item.Offset = 0;
    item.Size = 0;
    item.CompressedSize = 0;
    // Five characters including the dot, so ".jpeg" just fits and anything longer is cut.
    item.Type = extension.substr(0, 5);
    item.LabelPosition = AnchorFromWord(c.LabelPositionWord);
    item.LabelFontColor = UpdateColor(c.FontColorText);
    item.LabelX = LabelOffset(c.LabelXText);
    item.LabelY = LabelOffset(c.LabelYText);
    item.LabelBackColor = UpdateColor(c.FontBgText);
    item.LabelFontName = c.FontNameText.substr(0, 250);
    const auto size = Decimal(c.FontSizeText);
    // Decimal lets 9999999999 through; the range check turns it into -1 rather than narrowing it
    // to some other number.
    item.LabelFontSize = size && *size >= INT32_MIN && *size <= INT32_MAX ? static_cast<std::int32_t>(*size) : -1;
    // The two styles are separate bits and add up: bold italic is 6.
    item.LabelFontStyle = (c.Italic ? 4 : 0) + (c.Bold ? 2 : 0);
    item.Caption = c.CaptionText.substr(0, 250);
    item.LabelTransparent = c.Transparent ? 1 : 0;
    item.LabelAntialiased = c.Antialiased ? 1 : 0;
    item.LabelShadow = c.Shadow ? 1 : 0;
    item.SizeMode = SizeModeFromWords(c.ImageSizeWord, c.ImagePositionWord);
    item.DurationSeconds = -1;
    item.MaskIndex = -1;
    item.EnterSoundIndex = -1;
    item.ItemFlags = 0;
    item.ItemEffects.clear();
    item.ItemEffectSpeed = -1;
    return item;
}

void AppendUpdateItem(SaverSession& session, const std::string& fullPath, const TUpdateCommand& command)
{
    // The record has offset and sizes of 0, so its content is found through the path pushed beside
    // it. Both lists have to grow together.
    session.Items.push_back(UpdateItem(command, FileExtension(fullPath)));
    session.ExtraItemData.push_back(TExtraIMGData{fullPath});
}

void AppendStoredUpdates(SaverSession& session)
{
    try {
        // Retired slots and those whose file has since been removed are passed over without a
        // trace. Items appended before an exception stay in the session.
        for (const UpdateSlot& slot : ReadUpdateSlots(session.Store, UpdatesKey(session.Texts.SaverName))) {
            if (slot.Active && !slot.FullFileName.empty()
                && files::KindOfEntry(slot.FullFileName) == files::FileKind::Regular)
                AppendUpdateItem(session, slot.FullFileName, slot.Command);
        }
    } catch (const std::exception& error) {
        Trace(std::string("Stored updates not read: ") + error.what());
    }
}

ContentUpdates::ContentUpdates(SaverSession& session) : m_session(session) {}

// The worker's hooks capture this object, so the worker has to be gone before the members are.
ContentUpdates::~ContentUpdates() { Stop(); }

void ContentUpdates::Start()
{
    // The hooks and the known addresses are set before the worker starts, so it cannot report to
    // an empty hook.
    m_thread = std::make_unique<TMediaUpdateThread>(m_session.Texts.UpdateUrl);
    m_thread->OnDelete = [this](const TUpdateCommand& c) { Delete(c); };
    // The saver always accepts an update.
    m_thread->OnConfirm = [](const TUpdateCommand&) { return true; };
    m_thread->OnAdd = [this](const TUpdateCommand& c) { Add(c); };
    // A store that cannot be read does not keep the worker from starting; it merely knows fewer
    // addresses. Inactive slots are passed on as well, with their flag, although
    // AppendStoredUpdates skips them.
    try {
        for (const UpdateSlot& slot : ReadUpdateSlots(m_session.Store, UpdatesKey(m_session.Texts.SaverName)))
            m_thread->AddKnown(slot.Command.Url, slot.Active);
    } catch (const std::exception& error) {
        Trace(std::string("Stored updates not read: ") + error.what());
    }
    m_thread->Start();
}

void ContentUpdates::Stop()
{
    // A second call finds no worker and does nothing, so the destructor may follow an explicit
    // Stop.
    if (m_thread) {
        m_thread->Terminate();
        m_thread.reset();
    }
}

// Changes the store only: an item already appended to the session stays in this run's table.
void ContentUpdates::Delete(const TUpdateCommand& command)
{
    try {
        RetireUpdate(m_session.Store, UpdatesKey(m_session.Texts.SaverName), command.Url);
    } catch (const std::exception& error) {
        Trace(std::string("Update not retired: ") + error.what());
    }
}

void ContentUpdates::Add(const TUpdateCommand& command)
{
    try {
        const std::string key = UpdatesKey(m_session.Texts.SaverName);
        const int slot = SlotForUrl(m_session.Store, key, command.Url);
        // A command without content leaves no file, item or slot record behind.
        if (command.Content.empty())
            return;
        const std::string folder = UpdateFolder(m_session.Texts.SaverName);
        if (folder.empty())
            return;
        // From here on the name returned by the store step counts, not UrlFileName. It is joined
        // to the folder without a separator, so the folder must end with one.
        const std::string name = StoreUpdateFile(folder, command.UrlFileName, command.Content);
        const std::string fullPath = folder + name;
        const std::string extension = FileExtension(name);
        const std::string type = Upper(extension.substr(0, 5));
        // Flash and video are accepted by their type alone; everything else must decode as a
        // picture before it may join the show.
        if (!IsFlashType(type) && !IsVideoType(type) && !DecodesAsPicture(fullPath, extension)) {
            Trace("Update is no picture, left unregistered: " + fullPath);
            return;
        }
        // The item joins first: if writing the slot throws, the update is still in this run's
        // table but is not recorded for the next.
        AppendUpdateItem(m_session, fullPath, command);
        WriteUpdateSlot(m_session.Store, key, slot, command, name, fullPath);
    } catch (const std::exception& error) {
        Trace(std::string("Update not added: ") + error.what());
    }
}

}  // namespace lumivane
