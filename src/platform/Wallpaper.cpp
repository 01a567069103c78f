/*
 * Makes a picture file the desktop background by running the desktop's own settings program, or by
 * painting the X root window where no known desktop is named. SetDesktopWallpaper detects the
 * desktop family, has a pure builder function turn path and fit into ProgramCall lists, and hands
 * these to RunAll, so the builders themselves start nothing. The root window route decodes the
 * picture, composes a canvas as large as the X screen and leaves it on the server as a pixmap.
 * UserDataFolder and WriteBitmapFile stand apart from this path: they supply a folder and a BMP
 * file.
 */
#include "platform/Wallpaper.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "common/Trace.h"
#include "platform/ImageDecoder.h"
#include "platform/QtImage.h"

#if LUMIVANE_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace lumivane {

namespace {

// A program of the desktop gets this long to answer.
constexpr int kProgramTimeoutMs = 10000;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string FileUri(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// Builds one "gsettings set" call. The value is an argument of its own, so blanks in it need no
// quoting.
ProgramCall GSettings(const char* schema, const char* key, const std::string& value, bool required = true)
{
    return {"gsettings", {"set", schema, key, value}, required};
}

// Runs one program to its end; false when it could not start, did not end in time or
// reported a failure. Its output is `output`.
bool Run(const ProgramCall& call, std::string* output = nullptr)
{
    // Blocks the calling thread. Start and end are waited for separately, each with the full
    // timeout, so a slow program can hold the caller for longer than kProgramTimeoutMs.
    QProcess process;
    QStringList arguments;
    for (const std::string& argument : call.Arguments)
        arguments << QString::fromStdString(argument);
    // When the caller parses the output, error messages must not mix into it; otherwise the
    // channels are merged and nobody reads them.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    process.start(QString::fromStdString(call.Program), arguments);
    if (!process.waitForStarted(kProgramTimeoutMs)) {
        Trace("Wallpaper: " + call.Program + " could not be started");
        return false;
    }
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        Trace("Wallpaper: " + call.Program + " did not finish");
        return false;
    }
    // Copied before the exit code is looked at, so the caller gets what was printed even when the
    // program failed. After a failed start or a timeout the caller's string is left as it was.
    if (output)
        *output = process.readAllStandardOutput().toStdString();
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Trace("Wallpaper: " + call.Program + " failed with status " + std::to_string(process.exitCode()));
        return false;
    }
    return true;
}

bool RunAll(const std::vector<ProgramCall>& calls)
{
    // An empty list means the desktop has no calls, so nothing was set and that counts as failure.
    if (calls.empty())
        return false;
    bool ok = true;
    // A failure does not stop the loop. Run stands before the Required test, so optional calls are
    // run as well: if only "picture-uri-dark" fails, the result is still true.
    for (const ProgramCall& call : calls)
        if (!Run(call) && call.Required)
            ok = false;
    return ok;
}

// A text as a double-quoted script string.
std::string ScriptString(const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char* const digits = "0123456789abcdef";
            quoted += "\\u00";
            quoted += digits[c >> 4];
            quoted += digits[c & 15];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

}  // namespace

// The order of the list decides, not the order of the tests: "ubuntu:GNOME" is settled by its
// first name, while in "other:KDE" the unknown name is skipped and the second gives Plasma. An
// empty list goes straight to the fallback.
DesktopFamily DetectDesktop(std::string_view currentDesktop, bool x11)
{
    std::stringstream names{std::string(currentDesktop)};
    std::string name;
    while (std::getline(names, name, ':')) {
        const std::string lower = Lower(name);
        if (lower == "gnome" || lower == "gnome-classic" || lower == "gnome-flashback" || lower == "budgie" ||
            lower == "budgie-desktop" || lower == "unity" || lower == "pantheon" || lower == "ubuntu")
            return DesktopFamily::Gnome;
        if (lower == "x-cinnamon" || lower == "cinnamon")
            return DesktopFamily::Cinnamon;
        if (lower == "mate")
            return DesktopFamily::Mate;
        if (lower == "xfce")
            return DesktopFamily::Xfce;
        if (lower == "kde")
            return DesktopFamily::Plasma;
    }
    return x11 ? DesktopFamily::PlainX : DesktopFamily::Unsupported;
}

// The fit is set before the picture. MATE takes a plain path where the GNOME and Cinnamon keys
// take a file URI. Families without calls here give an empty list, which RunAll reports as false.
std::vector<ProgramCall> WallpaperCalls(DesktopFamily desktop, const std::string& path, bool stretched)
{
    const std::string options = stretched ? "stretched" : "centered";
    switch (desktop) {
    case DesktopFamily::Gnome:
        return {GSettings("org.gnome.desktop.background", "picture-options", options),
                GSettings("org.gnome.desktop.background", "picture-uri", FileUri(path)),
                // Only GNOME 42 and later have a picture for the dark style.
                GSettings("org.gnome.desktop.background", "picture-uri-dark", FileUri(path), false)};
    case DesktopFamily::Cinnamon:
        return {GSettings("org.cinnamon.desktop.background", "picture-options", options),
                GSettings("org.cinnamon.desktop.background", "picture-uri", FileUri(path))};
    case DesktopFamily::Mate:
        return {GSettings("org.mate.background", "picture-options", options),
                GSettings("org.mate.background", "picture-filename", path)};
    case DesktopFamily::Plasma:
        // With --print-reply dbus-send waits for the answer, so an error from Plasma shows in its
        // exit status. The "string:" prefix gives the type of the argument, and the whole script
        // travels in that one argument.
        return {{"dbus-send",
                 {"--session", "--print-reply", "--dest=org.kde.plasmashell", "--type=method_call", "/PlasmaShell",
                  "org.kde.PlasmaShell.evaluateScript", "string:" + PlasmaWallpaperScript(path, stretched)}}};
    default:
        return {};
    }
}

std::vector<ProgramCall> XfceWallpaperCalls(const std::string& propertyList, const std::string& path, bool stretched)
{
    // Xfce's image styles: 1 centred, 3 stretched.
    const std::string style = stretched ? "3" : "1";
    static const std::string kImage = "/last-image";
    std::vector<std::string> backdrops;
    std::stringstream lines(propertyList);
    std::string line;
    while (std::getline(lines, line)) {
        // Trailing blanks or a carriage return would make the suffix test below miss the property.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // Keeps the part before the suffix:
        // "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" yields
        // "/backdrop/screen0/monitorHDMI-1/workspace0". The size test comes before the
        // subtraction, which would wrap around for a shorter line.
        if (line.rfind("/backdrop/", 0) == 0 && line.size() > kImage.size() &&
            line.compare(line.size() - kImage.size(), kImage.size(), kImage) == 0)
            backdrops.push_back(line.substr(0, line.size() - kImage.size()));
    }
    // Also reached when the query failed, since its output is then empty or holds no backdrop.
    if (backdrops.empty())
        backdrops.push_back("/backdrop/screen0/monitor0/workspace0");
    std::vector<ProgramCall> calls;
    for (const std::string& backdrop : backdrops) {
        // With -n and -t the property is created with that type if it does not exist yet, which
        // the fallback backdrop may need.
        calls.push_back({"xfconf-query", {"-c", "xfce4-desktop", "-p", backdrop + "/image-style", "-n", "-t", "int", "-s", style}});
        calls.push_back({"xfconf-query", {"-c", "xfce4-desktop", "-p", backdrop + "/last-image", "-n", "-t", "string", "-s", path}});
    }
    return calls;
}

// The script is built as one line without line breaks. The path becomes a URI first and a quoted
// literal second, so no character of it can end the string early.
std::string PlasmaWallpaperScript(const std::string& path, bool stretched)
{
    // FillMode: 0 stretches, 6 centres at the picture's own size.
    return "var all = desktops();"
           "for (var i = 0; i < all.length; i++) {"
           " var d = all[i];"
           " d.wallpaperPlugin = \"org.kde.image\";"
           " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
           " d.writeConfig(\"Image\", " + ScriptString(FileUri(path)) + ");"
           " d.writeConfig(\"FillMode\", " + std::string(stretched ? "0" : "6") + ");"
           "}";
}

bool SetDesktopWallpaper(const std::string& path, bool stretched)
{
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    // Asks which platform plugin Qt runs on, so a QGuiApplication must exist by now. A Wayland
    // session with Qt's own Wayland plugin does not count as X11.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const DesktopFamily desktop = DetectDesktop(current ? current : "", x11);
    switch (desktop) {
    case DesktopFamily::Xfce: {
        std::string properties;
        // The result is ignored on purpose: without a property list XfceWallpaperCalls falls back
        // to a default backdrop, and the calls that follow decide success.
        Run({"xfconf-query", {"-c", "xfce4-desktop", "-l"}}, &properties);
        return RunAll(XfceWallpaperCalls(properties, path, stretched));
    }
    case DesktopFamily::PlainX: {
        std::vector<Rect> monitors;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            monitors.push_back(Rect::FromSize(g.x(), g.y(), g.width(), g.height()));
        }
        return SetRootWindowPicture(path, stretched, monitors);
    }
    case DesktopFamily::Unsupported:
        Trace("Wallpaper: this desktop has no wallpaper setting the saver knows");
        return false;
    default:
        return RunAll(WallpaperCalls(desktop, path, stretched));
    }
}

#if LUMIVANE_HAVE_X11
namespace {

// Xlib's error handler gets no user data, so the count has to live outside the function that
// installs it.
int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// The pixmap a root property names, 0 when it has none.
Pixmap RootPixmapProperty(Display* display, Window root, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    // Asks for one 32-bit item. Xlib delivers format 32 data as an array of long, which is why it
    // can be read as a Pixmap even where long has 64 bits. Type, format and count are checked
    // before the read.
    if (XGetWindowProperty(display, root, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    // Xlib may have allocated data even when the property is of another type, so it is freed on
    // both paths.
    if (data)
        XFree(data);
    return pixmap;
}

}  // namespace
#endif

#if LUMIVANE_HAVE_X11
// Decodes before connecting, so an unreadable picture leaves nothing to close and the old
// background untouched.
bool SetRootWindowPicture(const std::string& path, bool stretched, const std::vector<Rect>& monitors)
{
    Bitmap32 decoded;
    if (!DecodePicture(path, decoded) || decoded.IsEmpty()) {
        Trace("Wallpaper: " + path + " could not be read");
        return false;
    }
    const QImage picture = ToQImage(decoded);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        Trace("Wallpaper: no X display");
        return false;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const int depth = DefaultDepth(display, screen);
    // The canvas has four bytes per pixel and its memory goes to X without conversion, so other
    // depths are turned away here.
    if (depth != 24 && depth != 32) {
        XCloseDisplay(display);
        Trace("Wallpaper: the root window's depth " + std::to_string(depth) + " is not supported");
        return false;
    }

    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The block ends the painter before the canvas's pixels are handed to X.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        std::vector<Rect> areas = monitors;
        if (areas.empty())
            areas.push_back(Rect::FromSize(0, 0, width, height));
        for (const Rect& area : areas) {
            const QRect target(area.Left, area.Top, area.Width(), area.Height());
            if (stretched) {
                painter.drawImage(target, picture);
            } else {
                painter.save();
                // Keeps a picture larger than its monitor from spilling onto the neighbours.
                painter.setClipRect(target);
                // For a monitor at x 1920, 1920 wide, a picture 800 wide starts at 1920 + 1120 / 2
                // = 2480. One 2560 wide starts at 1920 - 640 / 2 = 1600, and the clip cuts 320
                // pixels from either side.
                painter.drawImage(target.x() + (target.width() - picture.width()) / 2,
                                  target.y() + (target.height() - picture.height()) / 2, picture);
                painter.restore();
            }
        }
    }

    // Xlib's default handler ends the process on an error. The replacement is process-wide, so the
    // previous one is put back before returning.
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(CountXError);
    g_xErrors = 0;
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(depth));
    // The image borrows the canvas's memory, so the canvas must outlive it.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(canvas.bits()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, static_cast<int>(canvas.bytesPerLine()));
    if (image) {
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(display, gc);
        // XDestroyImage would free this memory too, so the pointer is cleared first.
        image->data = nullptr;  // the canvas owns the pixels
        XDestroyImage(image);
    }

    // A setter of the Esetroot convention keeps its pixmap alive after it ends; when both
    // properties name the same pixmap it is such a one, and it is freed with its client.
    const Atom rootPixmap = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom setrootPixmap = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    // Must be read before the properties are overwritten below, or the previous pixmap could no
    // longer be found.
    const Pixmap old = RootPixmapProperty(display, root, rootPixmap);
    if (old != 0 && old == RootPixmapProperty(display, root, setrootPixmap))
        XKillClient(display, old);
    XChangeProperty(display, root, rootPixmap, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XChangeProperty(display, root, setrootPixmap, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    // Setting a background does not repaint the window; clearing it does.
    XClearWindow(display, root);
    // Requests are buffered and their errors arrive later, so the count is complete only after
    // this round trip.
    XSync(display, False);
    const bool ok = image && g_xErrors == 0;
    // The pixmap stays when this connection closes.
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    if (!ok)
        Trace("Wallpaper: the X server refused the root picture");
    return ok;
}
#else
bool SetRootWindowPicture(const std::string&, bool, const std::vector<Rect>&)
{
    Trace("Wallpaper: built without X11");
    return false;
}
#endif

std::string UserDataFolder()
{
    // A relative XDG_DATA_HOME is ignored like an unset one, so the folder never depends on the
    // working directory.
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/lumivane");
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(folder))
        return {};
    return folder.toStdString() + "/";
}

bool WriteBitmapFile(const std::vector<std::uint8_t>& picture, const std::string& typeHint, const std::string& path)
{
    // The hint may come with or without the dot and in any case. Bytes are copied unchanged only
    // if hint and "BM" signature agree; otherwise the picture is decoded.
    const bool bmpType = Lower(typeHint) == ".bmp" || Lower(typeHint) == "bmp";
    const bool bmpData = picture.size() > 2 && picture[0] == 'B' && picture[1] == 'M';
    // QSaveFile writes to a temporary file, and only commit puts it in place of the target.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (bmpType && bmpData) {
        if (file.write(reinterpret_cast<const char*>(picture.data()), static_cast<qint64>(picture.size())) !=
            static_cast<qint64>(picture.size())) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }
    Bitmap32 decoded;
    if (!DecodePicture(picture, decoded, typeHint) || decoded.IsEmpty()) {
        file.cancelWriting();
        return false;
    }
    // This format has no alpha, so transparency is blended into the black: white at alpha 128 ends
    // as a grey of about 128.
    QImage device(decoded.Width(), decoded.Height(), QImage::Format_RGB32);
    device.fill(Qt::black);
    {
        QPainter painter(&device);
        painter.drawImage(0, 0, ToQImage(decoded));
    }
    if (!device.save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace lumivane
