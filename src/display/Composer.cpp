#include "display/Composer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <utility>

#include "common/Clock.h"
#include "common/Draw.h"
#include "common/Trace.h"
#include "display/Backgrounds.h"
#include "platform/Monitors.h"
#include "display/PictureEffects.h"
#include "display/PictureBlocks.h"
#include "display/Placement.h"
#include "platform/JpegDecoder.h"
#include "display/SystemColors.h"
#include "package/Extract.h"
#include "package/PackageFile.h"
#include "package/TempFolder.h"

namespace lumivane {

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

StaticOverlayHooks& NoOverlays()
{
    static StaticOverlayHooks hooks;
    return hooks;
}
SlideAnimationHooks& NoAnimation()
{
    static SlideAnimationHooks hooks;
    return hooks;
}
MediaHooks& NoMedia()
{
    static MediaHooks hooks;
    return hooks;
}

constexpr std::int32_t MinEffectSpeed = 1;
constexpr std::int32_t MaxEffectSpeed = 10;
constexpr std::int32_t DefaultEffectSpeed = 4;
bool IsEffectSpeed(std::int32_t speed) { return speed >= MinEffectSpeed && speed <= MaxEffectSpeed; }

// A failing step of the item part; LoadImage catches it and skips the item.
struct ItemFailed {};

// Copies an outside file to the work file through a private, newly created file.
bool CopyToWorkFile(const std::string& source, const std::string& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    const int fd = CreateTempFile(target);
    if (fd < 0)
        return false;
    std::vector<char> chunk(static_cast<std::size_t>(kExtractChunkSize));
    bool ok = true;
    while (ok && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::size_t pending = static_cast<std::size_t>(in.gcount());
        const char* p = chunk.data();
        while (pending > 0) {
            const ssize_t written = ::write(fd, p, pending);
            if (written <= 0) {
                ok = false;
                break;
            }
            p += written;
            pending -= static_cast<std::size_t>(written);
        }
    }
    ::close(fd);
    return ok;
}

bool HasTransparentPixel(const Bitmap32& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        const Color32* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (AlphaOf(row[x]) != 255)
                return true;
    }
    return false;
}

// The picture cut by the mask, stretched over it, at the picture's own size.
void MaskPicture(Bitmap32& picture, const Bitmap32& mask, SourceAlpha alpha)
{
    Bitmap32 unmasked = std::move(picture);
    picture.SetSize(unmasked.Width(), unmasked.Height());
    picture.Clear(0);
    BlendStretchDraw(unmasked, picture, unmasked.BoundsRect(), StretchResult::Replace, alpha, &mask);
}

// Decodes a package picture shown on a screen of `screen` size in size mode `mode`. A JPEG
// larger than the screen is decoded at the smallest scale that still covers the rectangle
// it is shown in; everything else at its own size. `ownSize` is the picture's own upright
// size, which its placement follows whatever size it was decoded at.
bool DecodeForScreen(std::span<const std::uint8_t> bytes, const std::string& hint, Size screen, std::int32_t mode,
                     Bitmap32& out, Size& ownSize)
{
    const std::optional<Size> upright = JpegUprightSize(bytes);
    if (upright && (upright->Width > screen.Width || upright->Height > screen.Height)) {
        const Size shown = PlacedPictureSize(mode, screen.Width, screen.Height, upright->Width, upright->Height);
        if (!DecodePicture(bytes, out, hint, {std::max(1, shown.Width), std::max(1, shown.Height)}) || out.IsEmpty())
            return false;
        ownSize = *upright;
        return true;
    }
    if (!DecodePicture(bytes, out, hint) || out.IsEmpty())
        return false;
    ownSize = out.GetSize();
    return true;
}

// A picture stored as it is (not compressed) in the package is decoded from the package's
// own pages, mapped: reading it into fresh memory first would cost more than decoding it.
// The checks of a read apply: a block larger than the decoders take, or whose head they
// refuse, is refused; a cancelled read is cancelled. Nothing when the block cannot be
// mapped, and the caller reads it the usual way.
std::unique_ptr<MappedBlock> MapStoredPicture(const std::string& path, std::int64_t position, std::int64_t size,
                                              const ExtractControl& control, ExtractResult& result)
{
    result = ExtractResult::Done;
    if (size <= 0 || (control.MaxSize > 0 && size > control.MaxSize))
        return nullptr;
    auto block = std::make_unique<MappedBlock>(path, position, size);
    if (!block->IsMapped())
        return nullptr;
    if (control.Cancelled && control.Cancelled())
        result = ExtractResult::Cancelled;
    else if (control.AcceptHead && !control.AcceptHead(block->Bytes().first(std::min(block->Bytes().size(), kBlockHeadSize))))
        result = ExtractResult::Refused;
    return block;
}

}  // namespace

std::string CreateGraphicForExtension(const std::string& extension)
{
    const std::string type = Upper(extension);
    if (type == ".GIF")
        return "GIF";
    if (type == ".PNG")
        return "PNG";
    if (type == ".JPG" || type == ".JPEG")
        return "JPEG";
    if (type == ".BMP")
        return "BMP";
    return {};
}

bool IsFlashType(const std::string& type)
{
    const std::string t = Upper(type);
    return t == ".SWF" || t == ".FLA";
}

bool IsVideoType(const std::string& type)
{
    const std::string t = Upper(type);
    return t == ".ASF" || t == ".WMV" || t == ".AVI" || t == ".MPEG" || t == ".MPG" || t == ".MP4" || t == ".M4V" ||
           t == ".WEBM" || t == ".MKV";
}

std::int32_t TransitionSpeed(std::int32_t itemSpeed, std::int32_t generalSpeed)
{
    if (IsEffectSpeed(itemSpeed))
        return itemSpeed;
    return IsEffectSpeed(generalSpeed) ? generalSpeed : DefaultEffectSpeed;
}

struct Composer::ItemData {
    MemoryStream Stream;
    // A picture stored as it is in the package: its bytes mapped, Stream stays empty.
    std::unique_ptr<MappedBlock> Mapped;
    std::string WorkFile;
    bool FromStream = false;       // the bytes are in Stream (or Mapped), else in WorkFile
    bool WorkFileWritten = false;  // deleted once the item is done with

    ItemData() = default;
    ItemData(const ItemData&) = delete;
    ItemData& operator=(const ItemData&) = delete;
    ItemData(ItemData&& other) noexcept
        : Stream(std::move(other.Stream)), Mapped(std::move(other.Mapped)), WorkFile(std::move(other.WorkFile)),
          FromStream(other.FromStream), WorkFileWritten(std::exchange(other.WorkFileWritten, false))
    {
    }
    std::span<const std::uint8_t> Bytes() const
    {
        return Mapped ? Mapped->Bytes() : std::span<const std::uint8_t>(Stream.Bytes());
    }
    // The work file goes when the item is done with, shown or failed alike; a video clip
    // hands it to its player, which deletes it.
    ~ItemData()
    {
        if (WorkFileWritten)
            std::remove(WorkFile.c_str());
    }
};

Composer::Composer(Screens& screens, TPackageTrailer& trailer, ItemTables tables)
    : m_screens(screens), m_trailer(trailer), m_tables(std::move(tables))
{
}

Composer::~Composer() { DropPrefetch(); }

void Composer::DropPrefetch()
{
    if (!m_prefetch)
        return;
    // The worker stops at its next chunk; its decode, if already running, ends by itself.
    m_stopPrefetch->store(true);
    if (m_prefetch->Done.valid())
        m_prefetch->Done.wait();
    m_prefetch.reset();
    m_stopPrefetch = std::make_shared<std::atomic<bool>>(false);
}

std::int32_t Composer::SizeModeOf(const TSaverItem& item) const
{
    return item.SizeMode != -1 ? item.SizeMode : Settings().Stretch;
}

void Composer::PrefetchItem(std::int32_t index)
{
    const int screen = m_screens.CurrentScreen + 1 >= m_screens.ScreenCount ? 0 : m_screens.CurrentScreen + 1;
    // A read ahead for a screen that has since taken another size is done again.
    if (m_prefetch && m_prefetch->Index == index && m_prefetch->ScreenSize == m_screens[screen].FormSize())
        return;
    DropPrefetch();
    const TSaverItem* item = ItemAt(index);
    if (!item || m_screens.ScreenCount <= 0)
        return;
    const std::string hint = CreateGraphicForExtension(item->Type);
    const bool outsideFile = m_tables.ExtraItemData && index < static_cast<std::int32_t>(m_tables.ExtraItemData->size()) &&
                             !(*m_tables.ExtraItemData)[static_cast<std::size_t>(index)].FileName.empty();
    if (hint.empty() || hint == "GIF" || outsideFile)
        return;
    auto prefetch = std::make_unique<Prefetch>();
    prefetch->Index = index;
    prefetch->ScreenSize = m_screens[screen].FormSize();
    prefetch->Mode = SizeModeOf(*item);
    Prefetch* target = prefetch.get();
    const std::shared_ptr<std::atomic<bool>> stop = m_stopPrefetch;
    prefetch->Done = std::async(std::launch::async, [target, stop, hint, path = m_tables.PackagePath,
                                                     position = m_tables.PackageStart + item->Offset,
                                                     compressed = item->CompressedSize > 0, size = item->Size,
                                                     storedSize = item->CompressedSize] {
        try {
            const ExtractControl control = PictureBlockControl(hint, [stop] { return stop->load(); });
            ExtractResult mapped = ExtractResult::Done;
            const std::unique_ptr<MappedBlock> block =
                compressed ? nullptr : MapStoredPicture(path, position, size, control, mapped);
            MemoryStream stream;
            if (block) {
                if (mapped != ExtractResult::Done)
                    return false;
            } else if (ExtractBlockToStream(stream, path, compressed, size, storedSize, position, control) !=
                       ExtractResult::Done) {
                return false;
            }
            const std::span<const std::uint8_t> bytes = block ? block->Bytes() : std::span<const std::uint8_t>(stream.Bytes());
            return DecodeForScreen(bytes, hint, target->ScreenSize, target->Mode, target->Picture, target->OwnSize);
        } catch (...) {
            return false;
        }
    });
    m_prefetch = std::move(prefetch);
}

bool Composer::TakePrefetched(std::int32_t index, const TSaverItem& item, int screen)
{
    if (!m_prefetch)
        return false;
    std::unique_ptr<Prefetch> prefetch = std::move(m_prefetch);
    const bool matches = prefetch->Index == index && prefetch->ScreenSize == m_screens[screen].FormSize() &&
                         prefetch->Mode == SizeModeOf(item);
    if (!matches) {
        m_stopPrefetch->store(true);
        prefetch->Done.wait();
        m_stopPrefetch = std::make_shared<std::atomic<bool>>(false);
        return false;
    }
    // A failed read or decode is done again, as if nothing had been read ahead.
    if (!prefetch->Done.get())
        return false;
    // The previous picture goes: between items only the shown and the next one are kept.
    MemImage = std::move(prefetch->Picture);
    PictureSize = prefetch->OwnSize;
    return true;
}

void Composer::Lap(const char* label)
{
    const std::uint32_t now = MsClock();
    Trace(std::string(label) + std::to_string(now - m_lapStart));
    m_lapStart = now;
}

void Composer::LoadImage(std::int32_t index, bool desktopStart)
{
    m_lapStart = MsClock();
    try {
        ComposeAndShow(index, desktopStart);
    } catch (...) {
        // A failing item is skipped: nothing is shown, no transition starts, the screens
        // keep their frames and the slide timer goes on to the next item.
        Trace("LoadImage: item skipped");
    }
    ShowDirectly = false;
    // The composition surfaces live for one call; every screen keeps what it shows itself.
    m_surfaceReady.fill(false);
    for (Bitmap32& surface : m_surfaces)
        surface = Bitmap32{};
    Lap("Time taken to end LoadImage: ");
}

void Composer::ComposeAndShow(std::int32_t index, bool desktopStart)
{
    MediaHooks& media = m_media ? *m_media : NoMedia();

    if (m_trailer.NewBackgroundPerItem && !m_trailer.DesktopBackground)
        RebuildBackgrounds(m_screens, m_trailer, BackgroundPicture ? &*BackgroundPicture : nullptr);
    Lap("Time taken to rebuild backgrounds: ");

    m_target = 0;
    if (desktopStart)
        ShowDesktopOnEveryScreen();
    Lap("Time taken to prepare the screen copies: ");
    if (index < 0)
        return;
    const TSaverItem* item = ItemAt(index);
    if (!item)
        throw ItemFailed{};
    const std::string type = Upper(item->Type);
    const bool flash = IsFlashType(type);
    const bool video = IsVideoType(type);
    // A type that no picture format claims fails before its data is read.
    if (!flash && !video && CreateGraphicForExtension(type).empty() && !DecoderKnowsExtension(type))
        throw ItemFailed{};

    media.ClearFlashPlaying();
    (m_animation ? *m_animation : NoAnimation()).StopGif();
    // A picture read ahead for the screen it goes to needs no reading now.
    const int nextScreen = m_screens.CurrentScreen + 1 >= m_screens.ScreenCount ? 0 : m_screens.CurrentScreen + 1;
    m_prefetched = !flash && !video && !desktopStart && TakePrefetched(index, *item, nextScreen);
    ItemData data = m_prefetched ? ItemData{} : ReadItemData(index, *item);
    Lap("Time taken to read the item: ");
    if (flash || video) {
        ShowMediaBackground();
        if (flash) {
            media.PlayFlashItem(index, data.Stream);
        } else {
            // The player owns the work file from here and deletes it, also when it fails.
            data.WorkFileWritten = false;
            media.PlayVideoItem(index, data.WorkFile);
        }
        CurrentPicture = -1;
        CurrentItem = index;
        return;
    }

    if (!desktopStart) {
        m_target = m_screens.AdvanceScreen();
        Bitmap32& surface = Surface(m_target);
        const Screen& target = m_screens[m_target];
        GifBg.TakeFrom(target);

        const PictureKind kind = DecodePictureItem(*item, data);
        Lap("Time taken to decode the picture: ");
        ApplyEffectsAndMask(*item, kind);
        Lap("Time taken to apply effects and mask: ");
        PlaceOnSurface(*item, kind, surface);

        CurrentPicture = index;
        CurrentItem = index;
        StaticOverlayHooks& overlays = m_overlays ? *m_overlays : NoOverlays();
        overlays.DrawLogo(surface);
        overlays.DrawLabel(CurrentPicture, surface);
        overlays.DrawRssBox(surface);
        Lap("Time taken to draw overlays: ");

        // The desktop-start frame composes no picture, so its item's sound waits for the
        // item's own composition at the first tick.
        if (item->EnterSoundIndex >= 0 && !Settings().Mute)
            media.LoadEnterSound(item->EnterSoundIndex);
    }

    if (ShowDirectly)
        ShowComposition();
    else
        RequestTransition(*item);
    Lap("Time taken to show: ");
}

void SlideBackground::CopyTo(Bitmap32& target) const
{
    if (Color) {
        target.SetSize(Area.Width, Area.Height);
        target.Clear(*Color);
    } else {
        target = Pixels;
    }
}

void SlideBackground::TakeFrom(const Screen& screen)
{
    Area = screen.BackgroundSize();
    Color = screen.PlainBackground();
    if (Color) {
        *Color |= 0xFF000000u;
        Pixels = Bitmap32{};
        return;
    }
    screen.CopyBackgroundTo(Pixels, Area);
    Pixels.SetAlpha(255);
}

const TSaverItem* Composer::ItemAt(std::int32_t index) const
{
    if (index < 0 || !m_tables.Items || index >= static_cast<std::int32_t>(m_tables.Items->size()))
        return nullptr;
    return &(*m_tables.Items)[static_cast<std::size_t>(index)];
}

Bitmap32& Composer::Surface(int screen)
{
    // Every screen is composed over its own background at its own window's size, also a
    // screen of exactly the primary's size: its background may be its own desktop or its
    // own earlier pictures.
    Bitmap32& surface = m_surfaces[static_cast<std::size_t>(screen)];
    if (m_surfaceReady[static_cast<std::size_t>(screen)])
        return surface;
    m_screens[screen].CopyBackgroundTo(surface, m_screens[screen].FormSize());
    m_surfaceReady[static_cast<std::size_t>(screen)] = true;
    return surface;
}

Bitmap32 Composer::TakeSurface(int screen)
{
    Bitmap32 surface = std::move(Surface(screen));
    m_surfaceReady[static_cast<std::size_t>(screen)] = false;
    return surface;
}

void Composer::ShowDesktopOnEveryScreen()
{
    for (int i = 0; i < m_screens.ScreenCount; ++i) {
        Bitmap32& surface = Surface(i);
        CopyDesktopPicture(surface, i);
        m_screens[i].Show(surface);
    }
}

Composer::ItemData Composer::ReadItemData(std::int32_t index, const TSaverItem& item) const
{
    ItemData data;
    // Only the items read through a file need the temporary folder: a picture decoded from
    // memory shows without one.
    const auto workFile = [&item] { return GetTempFolder() + "SSIMG" + item.Type; };
    const std::string outsideFile =
        m_tables.ExtraItemData && index < static_cast<std::int32_t>(m_tables.ExtraItemData->size())
            ? (*m_tables.ExtraItemData)[static_cast<std::size_t>(index)].FileName
            : std::string{};
    const bool compressed = item.CompressedSize > 0;
    const std::int64_t position = m_tables.PackageStart + item.Offset;
    // Media go to their work file whole, chunk by chunk; a picture is refused as soon as its
    // size shows it is more than the decoders take. Either read may be called off between
    // chunks, and the item is then skipped.
    ExtractControl control;
    if (IsFlashType(item.Type) || IsVideoType(item.Type))
        control.Cancelled = ReadCancelled;
    else
        control = PictureBlockControl(CreateGraphicForExtension(item.Type), ReadCancelled);
    if (!outsideFile.empty()) {
        data.WorkFile = workFile();
        data.WorkFileWritten = true;
        if (!CopyToWorkFile(outsideFile, data.WorkFile))
            throw ItemFailed{};
    } else if (!CreateGraphicForExtension(item.Type).empty() || IsFlashType(item.Type)) {
        data.FromStream = true;
        // A GIF's reader keeps its bytes for the animation, so it takes them as a stream.
        const std::string hint = CreateGraphicForExtension(item.Type);
        if (!compressed && !hint.empty() && hint != "GIF") {
            ExtractResult mapped = ExtractResult::Done;
            data.Mapped = MapStoredPicture(m_tables.PackagePath, position, item.Size, control, mapped);
            if (data.Mapped) {
                if (mapped != ExtractResult::Done)
                    throw ItemFailed{};
                return data;
            }
        }
        if (ExtractBlockToStream(data.Stream, m_tables.PackagePath, compressed, item.Size, item.CompressedSize,
                                 position, control) != ExtractResult::Done)
            throw ItemFailed{};
    } else {
        data.WorkFile = workFile();
        data.WorkFileWritten = true;
        if (ExtractBlockToFile(m_tables.PackagePath, data.WorkFile, compressed, item.Size, item.CompressedSize,
                               position, control) != ExtractResult::Done)
            throw ItemFailed{};
    }
    return data;
}

Composer::PictureKind Composer::DecodePictureItem(const TSaverItem& item, ItemData& data)
{
    MaskImage = Bitmap32{};
    const std::string hint = CreateGraphicForExtension(item.Type);
    if (hint == "GIF") {
        MemImage = Bitmap32{};
        const PictureKind kind = DecodeGif(item, data, hint);
        PictureSize = MemImage.GetSize();
        return kind;
    }

    // Decoded straight into MemImage, whose memory the previous picture leaves.
    if (!m_prefetched) {
        bool decoded = false;
        if (data.FromStream) {
            decoded = DecodeForScreen(data.Bytes(), hint, m_screens[m_target].FormSize(), SizeModeOf(item), MemImage,
                                      PictureSize);
        } else {
            decoded = DecodePicture(data.WorkFile, MemImage) && !MemImage.IsEmpty();
            PictureSize = MemImage.GetSize();
        }
        if (!decoded) {
            MemImage = Bitmap32{};
            throw ItemFailed{};
        }
    }
    PictureKind kind;
    kind.KeepAlpha = hint == "PNG" && HasTransparentPixel(MemImage);
    return kind;
}

Composer::PictureKind Composer::DecodeGif(const TSaverItem& item, ItemData& data, const std::string& hint)
{
    // Frames are decoded as they are shown: only frame 0 is decoded here.
    std::unique_ptr<GifFrameReader> frames = data.FromStream
                                                 ? GifFrameReader::FromBytes(std::move(data.Stream.Bytes()), hint)
                                                 : GifFrameReader::FromFile(data.WorkFile);
    if (!frames || !frames->ReadNext() || frames->Frame().IsEmpty())
        throw ItemFailed{};
    // Transparent pixels, and the pixels of any entry of the transparent entry's colour,
    // take the background colour, still transparent, so that a stretched edge fades toward
    // the background and not toward black.
    const std::optional<Color32> transparent = frames->TransparentColor();
    const std::uint32_t background = ResolveColor(m_trailer.BackgroundColor);
    const auto clearTransparency = [transparent, background](Bitmap32& frame) {
        if (transparent)
            ReplaceTransparentColor(frame, *transparent, background);
        ReplaceTransparentPixels(frame, background);
    };
    MemImage = frames->Frame();
    const bool hasTransparency = transparent.has_value() || HasTransparentPixel(MemImage);
    if (hasTransparency)
        clearTransparency(MemImage);
    PictureKind kind;
    if (frames->FrameCount() <= 1) {
        kind.KeepAlpha = hasTransparency;
        (m_animation ? *m_animation : NoAnimation()).StopGif();
        return kind;
    }
    kind.Animated = true;
    GifAnimation animation;
    animation.Frames = std::move(frames);
    // Every later frame gets what frame 0 gets here and in ApplyEffectsAndMask; the mask is
    // read by then, and stays until the next picture, after the animation has stopped.
    animation.PrepareFrame = [this, clearTransparency, flags = item.ItemFlags](Bitmap32& frame) {
        clearTransparency(frame);
        ApplyPictureEffects(frame, flags);
        if (!MaskImage.IsEmpty())
            MaskPicture(frame, MaskImage, SourceAlpha::Keep);
    };
    (m_animation ? *m_animation : NoAnimation()).LoadGif(std::move(animation));
    return kind;
}

void Composer::ApplyEffectsAndMask(const TSaverItem& item, PictureKind kind)
{
    ApplyPictureEffects(MemImage, item.ItemFlags);
    if (item.MaskIndex >= 0)
        LoadMask(item.MaskIndex, MaskImage);
    const SourceAlpha alpha = kind.Animated || kind.KeepAlpha ? SourceAlpha::Keep : SourceAlpha::MakeOpaque;
    if (!MaskImage.IsEmpty()) {
        MaskPicture(MemImage, MaskImage, alpha);
    } else if (alpha == SourceAlpha::MakeOpaque) {
        MemImage.SetAlpha(255);
    }
}

void Composer::PlaceOnSurface(const TSaverItem& item, PictureKind kind, Bitmap32& surface)
{
    const Rect placed =
        PlacePicture(SizeModeOf(item), surface.Width(), surface.Height(), PictureSize.Width, PictureSize.Height);
    const FrameBorder border =
        !kind.Animated && (item.ItemFlags & ItemFlagWhiteFrame) != 0 ? FrameBorder::White : FrameBorder::None;
    // The picture is stretched once, into the image frame, and blended onto the surface from
    // there: the same pixels as a stretch over the surface, since a stretch does not depend on
    // where its rectangle lies, and transparent pixels leave the surface as it is.
    PlacedImageFrame frame =
        BuildImageFrame(MemImage, placed, border,
                        m_trailer.ZoomRotate != 0 ? RotationRing::Transparent : RotationRing::None, std::move(ImageFrame));
    Lap("Time taken to build the image frame: ");
    Draw(surface, {placed.Left, placed.Top}, frame.Image, frame.Stretched, DrawMode::Blend);
    if (border == FrameBorder::White)
        DrawWhiteFrame(surface, placed);
    ImageFrame = std::move(frame.Image);
    PictureRect = frame.PictureRect;
    Lap("Time taken to place the picture: ");
}

bool Composer::LoadMask(std::int32_t index, Bitmap32& bitmap) const
{
    if (!m_tables.Masks || index < 0 || index >= static_cast<std::int32_t>(m_tables.Masks->size()))
        return false;
    const TMaskRecord& mask = (*m_tables.Masks)[static_cast<std::size_t>(index)];
    const char* hint = mask.Kind == 0 ? "BMP" : mask.Kind == 1 ? "PNG" : "GIF";
    MemoryStream stream;
    if (ExtractBlockToStream(stream, m_tables.PackagePath, mask.CompressedSize > 0, mask.Size, mask.CompressedSize,
                             m_tables.PackageStart + mask.Offset,
                             PictureBlockControl(hint, ReadCancelled)) != ExtractResult::Done)
        return false;
    Bitmap32 picture;
    if (!DecodePicture(stream.Bytes(), picture, hint) || picture.IsEmpty())
        return false;
    // Only the blue byte of a mask counts; it is opaque so that it can be drawn as it is.
    picture.SetAlpha(255);
    bitmap = std::move(picture);
    return true;
}

void Composer::ShowMediaBackground()
{
    // A Flash movie or a video plays over screen 0; every screen shows its background (screen
    // 0 with the logo), and that is where the next transition of each screen starts from.
    for (int i = 0; i < m_screens.ScreenCount; ++i) {
        Bitmap32 surface = TakeSurface(i);
        if (i == 0)
            (m_overlays ? *m_overlays : NoOverlays()).DrawLogo(surface);
        m_screens[i].KeepLastFrame(std::move(surface), KeepPicture::LastFrameOnly);
        m_screens[i].ShowLastFrame();
    }
    m_screens.CurrentDXScreen = 0;
}

void Composer::ShowComposition()
{
    // Every screen shows its own surface: the target its new picture, the others their
    // background (or, at the desktop start, their desktop). The surfaces are not needed
    // after this call, so each becomes its screen's last frame without a copy. A screen
    // whose surface would only be its background of one colour takes that colour as its
    // last frame, whose pixels are filled in when its window first paints: after the
    // target's picture is on its way.
    for (int i = 0; i < m_screens.ScreenCount; ++i) {
        Screen& screen = m_screens[i];
        const std::optional<Color32> plain = screen.PlainBackground();
        if (i != m_target && !m_surfaceReady[static_cast<std::size_t>(i)] && plain
            && screen.BackgroundSize() == screen.FormSize())
            screen.ClearLastFrame(*plain | 0xFF000000u);
        else
            screen.KeepLastFrame(TakeSurface(i), KeepPicture::LastFrameOnly);
        screen.ShowLastFrame();
    }
    m_haveComposition = false;
    (m_animation ? *m_animation : NoAnimation()).AnimateGif();
}

void Composer::RequestTransition(const TSaverItem& item)
{
    Screen* target = m_screens.Target();
    if (!target)
        return;
    const int screen = m_screens.CurrentScreen;
    // The composed frame waits for the transition's end (or its failure) to become the
    // screen's last frame; it is in place before the transition can report either.
    m_lastComposition = TakeSurface(screen);
    m_haveComposition = true;
    target->Show(m_lastComposition);

    const CompositionSettings settings = Settings();
    TransitionRequest request;
    request.Screen = screen;
    request.NewImage = &m_lastComposition;
    request.OldImage = &target->LastFrame();
    request.EffectList = settings.Effect;
    request.Speed = TransitionSpeed(-1, settings.EffectSpeed);
    // The item's own effects come from the picture being shown.
    const TSaverItem* picture = ItemAt(CurrentPicture);
    if (!picture)
        picture = &item;
    if (picture->ItemEffectSpeed != -1) {
        request.EffectList = picture->ItemEffects;
        request.Speed = TransitionSpeed(picture->ItemEffectSpeed, settings.EffectSpeed);
    }
    if (!StartTransition) {
        // No transition engine: the new frame is cut in (the buffer already holds it).
        TransitionEnded();
        return;
    }
    m_screens.InstallTransitionPaintHandler(screen);
    StartTransition(request);
}

void Composer::TransitionEnded()
{
    if (!m_haveComposition)
        return;
    m_haveComposition = false;
    m_screens.CompleteFrame(m_lastComposition, false, m_screens.CurrentScreen);
    m_lastComposition = Bitmap32{};
}

}  // namespace lumivane
