#include "display/Composer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "common/Clock.h"
#include "common/Draw.h"
#include "common/Trace.h"
#include "display/Backgrounds.h"
#include "display/Monitors.h"
#include "display/PictureEffects.h"
#include "display/Placement.h"
#include "display/Screens.h"
#include "display/SystemColors.h"
#include "package/Extract.h"
#include "package/TempFolder.h"

namespace lumivane {

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

TStaticOverlayHooks& NoOverlays()
{
    static TStaticOverlayHooks hooks;
    return hooks;
}
TSlideAnimationHooks& NoAnimation()
{
    static TSlideAnimationHooks hooks;
    return hooks;
}
TMediaHooks& NoMedia()
{
    static TMediaHooks hooks;
    return hooks;
}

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

// A copy of `source` at `size`, the source drawn at (0,0) and the rest transparent black.
Bitmap32 SurfaceFrom(const Bitmap32& source, Size size)
{
    Bitmap32 surface(size.Width, size.Height);
    if (source.GetSize() == size)
        return source;
    surface.Clear(0);
    Draw(surface, {0, 0}, source, DrawMode::Opaque);
    return surface;
}

void CopyOnto(Bitmap32& target, const Bitmap32& source)
{
    if (target.GetSize() == source.GetSize())
        target = source;
    else
        Draw(target, {0, 0}, source, DrawMode::Opaque);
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
    return t == ".ASF" || t == ".WMV" || t == ".AVI" || t == ".MPEG" || t == ".MPG";
}

struct TComposer::ItemData {
    MemoryStream Stream;
    std::string WorkFile;
    bool FromStream = false;       // the bytes are in Stream, else in WorkFile
    bool WorkFileWritten = false;  // deleted once the picture is shown
};

TComposer::TComposer(TScreens& screens, TPackageTrailer& trailer, TItemTables tables)
    : m_screens(screens), m_trailer(trailer), m_tables(std::move(tables))
{
}

void TComposer::Lap(const char* label)
{
    const std::uint32_t now = MsClock();
    Trace(std::string(label) + std::to_string(now - m_lapStart));
    m_lapStart = now;
}

void TComposer::LoadImage(std::int32_t index, bool desktopStart)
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
    m_screenCopy = Bitmap32{};
    Lap("Time taken to end LoadImage: ");
}

void TComposer::ComposeAndShow(std::int32_t index, bool desktopStart)
{
    TStaticOverlayHooks& overlays = m_overlays ? *m_overlays : NoOverlays();
    TSlideAnimationHooks& animation = m_animation ? *m_animation : NoAnimation();
    TMediaHooks& media = m_media ? *m_media : NoMedia();

    if (m_trailer.NewBackgroundPerItem && !m_trailer.DesktopBackground)
        RebuildBackgrounds(m_screens, m_trailer, BackgroundPicture ? &*BackgroundPicture : nullptr);
    Lap("Time taken to rebuild backgrounds: ");

    const TSaverItem* item = nullptr;
    if (index >= 0 && m_tables.Items && index < static_cast<std::int32_t>(m_tables.Items->size()))
        item = &(*m_tables.Items)[static_cast<std::size_t>(index)];
    const std::string type = item ? Upper(item->Type) : std::string{};
    bool isGif = type == ".GIF";
    const bool isPng = type == ".PNG";
    bool fromStream = item && !CreateGraphicForExtension(type).empty();

    // The composition surface over screen 0's background, and a surface of its own for
    // every further screen whose monitor differs from the primary in size.
    const Size mainSize = m_screens.FormSize(0);
    m_screenCopy = SurfaceFrom(m_screens.Backgrounds[0], mainSize);
    std::array<std::optional<Bitmap32>, MaxScreens> surfaces;
    for (int i = 1; i < m_screens.ScreenCount; ++i)
        if (m_screens.HasOwnSurface(i))
            surfaces[i] = SurfaceFrom(m_screens.Backgrounds[i], m_screens.FormSize(i));

    if (desktopStart) {
        CopyDesktopPicture(m_screenCopy, 0);
        CopyOnto(m_screens.ScreenBuffers[0], m_screenCopy);
        for (int i = 1; i < m_screens.ScreenCount; ++i) {
            if (surfaces[i]) {
                CopyDesktopPicture(*surfaces[i], i);
                CopyOnto(m_screens.ScreenBuffers[i], *surfaces[i]);
            }
        }
    }
    Lap("Time taken to prepare the screen copies: ");
    if (index < 0)
        return;
    if (!item)
        throw ItemFailed{};

    media.ClearFlashPlaying();
    animation.StopGif();
    const std::int32_t mode = item->SizeMode != -1 ? item->SizeMode : Settings().Stretch;

    ItemData data;
    // The work file goes when the item is done with, shown or failed alike; only a video
    // clip keeps it, its player deletes it.
    struct WorkFileRemover {
        ItemData& Data;
        ~WorkFileRemover()
        {
            if (Data.WorkFileWritten)
                std::remove(Data.WorkFile.c_str());
        }
    } remover{data};
    ReadItemData(index, *item, fromStream, data);
    Lap("Time taken to read the item: ");

    if (IsFlashType(type)) {
        media.PlayFlashItem(index, data.Stream);
        return;
    }
    if (IsVideoType(type)) {
        data.WorkFileWritten = false;
        media.PlayVideoItem(index, data.WorkFile);
        return;
    }

    if (!desktopStart) {
        // The target screen and its background.
        const int screen = m_screens.AdvanceScreen();
        GifBg = m_screens.Backgrounds[screen];
        if (screen > 0 && surfaces[screen])
            m_screenCopy = *surfaces[screen];
        GifBg.SetAlpha(255);

        bool keepAlpha = false;
        DecodePictureItem(*item, isPng, isGif, keepAlpha, data);
        Lap("Time taken to decode the picture: ");

        ApplyPictureEffects(MemImage, item->ItemFlags);
        if (item->MaskIndex >= 0) {
            MaskImage = Bitmap32{};
            LoadMask(item->MaskIndex, MaskImage);
        }
        if (!MaskImage.IsEmpty()) {
            Bitmap32 unmasked = std::move(MemImage);
            MemImage.SetSize(unmasked.Width(), unmasked.Height());
            MemImage.Clear(0);
            BlendStretchDraw(unmasked, MemImage, unmasked.BoundsRect(), true, !isGif && !keepAlpha, &MaskImage);
        } else if (!isGif && !keepAlpha) {
            MemImage.SetAlpha(255);
        }
        Lap("Time taken to apply effects and mask: ");

        const Rect placed =
            PlacePicture(mode, m_screenCopy.Width(), m_screenCopy.Height(), MemImage.Width(), MemImage.Height());
        PictureRect = placed;
        BlendStretchDraw(MemImage, m_screenCopy, placed, false, false, nullptr);
        Lap("Time taken to place the picture: ");

        const bool whiteFrame = !isGif && (item->ItemFlags & ItemFlagWhiteFrame) != 0;
        if (whiteFrame)
            DrawWhiteFrame(m_screenCopy, placed);
        TImageFrame frame = BuildImageFrame(MemImage, placed, whiteFrame, m_trailer.ZoomRotate != 0);
        ImageFrame = std::move(frame.Image);
        PictureRect = frame.PictureRect;
        Lap("Time taken to build the image frame: ");

        CurrentPicture = index;
        CurrentItem = index;
        overlays.DrawLogo(m_screenCopy);
        overlays.DrawLabel(CurrentPicture, m_screenCopy);
        overlays.DrawRssBox(m_screenCopy);
        Lap("Time taken to draw overlays: ");
        CopyOnto(m_screens.ScreenBuffers[screen], m_screenCopy);
        m_screens.SetTargetsToCurrentScreen();

        // The desktop-start frame composes no picture, so its item's sound waits for the
        // item's own composition at the first tick.
        if (item->EnterSoundIndex >= 0 && !Settings().Mute)
            media.LoadEnterSound(item->EnterSoundIndex);
    }

    if (ShowDirectly)
        ShowComposition(surfaces);
    else
        RequestTransition(item);
    Lap("Time taken to show: ");
}

void TComposer::ReadItemData(std::int32_t index, const TSaverItem& item, bool& fromStream, ItemData& data) const
{
    data.WorkFile = GetTempFolder() + "SSIMG" + item.Type;
    const std::string outsideFile =
        m_tables.ExtraItemData && index < static_cast<std::int32_t>(m_tables.ExtraItemData->size())
            ? (*m_tables.ExtraItemData)[static_cast<std::size_t>(index)].FileName
            : std::string{};
    const bool compressed = item.CompressedSize > 0;
    const std::int64_t position = m_tables.PackageStart + item.Offset;
    if (!outsideFile.empty()) {
        fromStream = false;
        data.WorkFileWritten = true;
        if (!CopyToWorkFile(outsideFile, data.WorkFile))
            throw ItemFailed{};
    } else if (fromStream || IsFlashType(item.Type)) {
        data.FromStream = true;
        ExtractBlockToStream(data.Stream, m_tables.PackagePath, compressed, item.Size, item.CompressedSize, position);
    } else {
        ExtractBlockToFile(m_tables.PackagePath, data.WorkFile, compressed, item.Size, item.CompressedSize, position);
        data.WorkFileWritten = true;
    }
}

void TComposer::DecodePictureItem(const TSaverItem& item, bool isPng, bool& isGif, bool& keepAlpha, ItemData& data)
{
    TSlideAnimationHooks& animation = m_animation ? *m_animation : NoAnimation();
    MemImage = Bitmap32{};
    MaskImage = Bitmap32{};
    const bool fromStream = data.FromStream;
    const std::string hint = CreateGraphicForExtension(item.Type);

    if (isGif) {
        AnimatedPicture gif;
        const bool decoded = fromStream ? DecodeAnimation(data.Stream.Bytes(), gif, hint)
                                        : DecodeAnimation(data.WorkFile, gif);
        if (!decoded || gif.Frames.empty() || gif.Frames[0].IsEmpty())
            throw ItemFailed{};
        MemImage = gif.Frames[0];
        // Transparent GIF pixels take the background colour, still transparent, so that
        // a stretched edge fades toward the background and not toward black.
        if (gif.HasTransparency)
            ReplaceTransparentPixels(MemImage, ResolveColor(m_trailer.BackgroundColor));
        if (gif.Frames.size() <= 1) {
            keepAlpha = gif.HasTransparency;
            animation.StopGif();
            isGif = false;
        } else {
            animation.LoadGif(std::move(gif));
        }
        return;
    }
    Bitmap32 picture;
    const bool decoded = fromStream ? DecodePicture(data.Stream.Bytes(), picture, hint)
                                    : DecodePicture(data.WorkFile, picture);
    if (!decoded || picture.IsEmpty())
        throw ItemFailed{};
    MemImage = std::move(picture);
    if (isPng && HasTransparentPixel(MemImage))
        keepAlpha = true;
}

bool TComposer::LoadMask(std::int32_t index, Bitmap32& bitmap) const
{
    if (!m_tables.Masks || index < 0 || index >= static_cast<std::int32_t>(m_tables.Masks->size()))
        return false;
    const TMaskRecord& mask = (*m_tables.Masks)[static_cast<std::size_t>(index)];
    MemoryStream stream;
    ExtractBlockToStream(stream, m_tables.PackagePath, mask.CompressedSize > 0, mask.Size, mask.CompressedSize,
                         m_tables.PackageStart + mask.Offset);
    const char* hint = mask.Kind == 0 ? "BMP" : mask.Kind == 1 ? "PNG" : "GIF";
    Bitmap32 picture;
    if (!DecodePicture(stream.Bytes(), picture, hint) || picture.IsEmpty())
        return false;
    // Only the blue byte of a mask counts; it is opaque so that it can be drawn as it is.
    picture.SetAlpha(255);
    bitmap = std::move(picture);
    return true;
}

void TComposer::ShowComposition(std::array<std::optional<Bitmap32>, 5>& surfaces)
{
    TSlideAnimationHooks& animation = m_animation ? *m_animation : NoAnimation();
    CopyOnto(m_screens.ScreenBuffers[0], m_screenCopy);
    m_screens.InvalidateScreen(0);
    for (int i = 1; i < m_screens.ScreenCount; ++i) {
        const Bitmap32& shown = surfaces[i] ? *surfaces[i] : m_screenCopy;
        CopyOnto(m_screens.ScreenBuffers[i], shown);
        m_screens.LastFrames[i] = shown;
        m_screens.LastFrames[i].SetAlpha(255);
        m_screens.InvalidateScreen(i);
    }
    m_screens.LastFrames[0] = m_screenCopy;
    m_screens.LastFrames[0].SetAlpha(255);
    m_haveComposition = false;
    animation.AnimateGif();
}

void TComposer::RequestTransition(const TSaverItem* item)
{
    const int screen = m_screens.CurrentScreen;
    if (screen < 0 || !m_screens.TransitionSource)
        return;
    const TCompositionSettings settings = Settings();
    TTransitionRequest request;
    request.Screen = screen;
    request.NewImage = &m_screenCopy;
    request.OldImage = m_screens.TransitionSource;
    request.EffectList = settings.Effect;
    request.Speed = settings.EffectSpeed;
    // The item's own effects come from the picture being shown.
    const TSaverItem* picture = item;
    if (m_tables.Items && CurrentPicture >= 0 && CurrentPicture < static_cast<std::int32_t>(m_tables.Items->size()))
        picture = &(*m_tables.Items)[static_cast<std::size_t>(CurrentPicture)];
    if (picture && picture->ItemEffectSpeed != -1) {
        request.EffectList = picture->ItemEffects;
        request.Speed = picture->ItemEffectSpeed;
    }
    if (StartTransition) {
        m_screens.InstallTransitionPaintHandler(screen);
        StartTransition(request);
    }
    // The engine has copied the pictures; the composition waits for the transition's end.
    m_lastComposition = std::move(m_screenCopy);
    m_haveComposition = true;
    if (!StartTransition) {
        // No transition engine: the new frame is cut in (the buffer already holds it).
        TransitionEnded();
        m_screens.InvalidateScreen(screen);
    }
}

void TComposer::TransitionEnded()
{
    if (!m_haveComposition)
        return;
    m_haveComposition = false;
    m_screens.CompleteFrame(&m_lastComposition, false, m_screens.CurrentScreen, true);
    m_lastComposition = Bitmap32{};
}

}  // namespace lumivane
