// lumivane-flash: plays one Flash movie at a time through the Ruffle web player inside Qt
// WebEngine, in a window inside the engine's panel. The engine talks to it over standard
// input and output (see swf/HostProtocol.h); the host ends when its input closes.
//
//   lumivane-flash [--parent <X11 window id>] [--size <w> <h>] [--mute] [--ruffle <folder>]
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QVBoxLayout>
#include <QWindow>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>

#include "swf/HostProtocol.h"
#include "swf/StopWatcher.h"
#include "swf/SwfHeader.h"

namespace {

using namespace lumivane;

const QByteArray kScheme = "lumivane";
const QString kOrigin = "lumivane://player/";
// Script commands beyond this many in one second are dropped: a movie that floods them
// must not flood the engine.
constexpr int kCommandsPerSecond = 20;

void Send(const std::vector<std::string>& fields)
{
    const std::string line = HostLine(fields) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The page that holds the player. Ruffle is told: play at once, no splash, play button,
// context menu, warnings or unmute overlay, no opened addresses, script commands passed on.
// Ruffle's own networking stays "all" because, as in Flash, "internal" and "none" also
// silence script commands; the movie still reaches nothing, since every request of the
// page outside its own scheme is blocked (LocalOnly) and it has no other page to go to.
QByteArray PlayerPage()
{
    return R"HTML(<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:transparent}
#stage{width:100%;height:100%}ruffle-player{width:100%;height:100%;display:block}</style>
<script>
// This WebEngine's fetch does not take custom schemes; XMLHttpRequest does. The player's
// own requests (its code and the movie) are answered through it.
const pageFetch = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = typeof input === "string" ? input : (input && input.url) || String(input);
  if (!url.startsWith("lumivane://player/")) return pageFetch(input, init);
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", url);
    request.responseType = "arraybuffer";
    request.onload = () => resolve(new Response(request.response, {status: 200,
      headers: {"Content-Type": request.getResponseHeader("Content-Type") || "application/octet-stream"}}));
    request.onerror = () => reject(new TypeError("Failed to fetch " + url));
    request.send();
  });
};
window.RufflePlayer = {config: {
  publicPath: "lumivane://player/ruffle/", polyfills: false, autoplay: "on", unmuteOverlay: "hidden",
  splashScreen: false, contextMenu: "off", menu: false, showSwfDownload: false,
  warnOnUnsupportedContent: false, allowScriptAccess: true, openUrlMode: "deny", allowNetworking: "all",
  upgradeToHttps: false, letterbox: "on", scale: "showAll", logLevel: "warn", allowFullscreen: false,
  socketProxy: [], credentialAllowList: [], favorFlash: false, preferredRenderer: "canvas"
}};
</script>
<script src="lumivane://player/ruffle/ruffle.js"></script>
<script>
const send = (o) => console.log("lumivane:" + JSON.stringify(o));
let player = null;
let muted = false;
function lumivaneMute(m) { muted = m; if (player) player.volume = m ? 0 : 1; }
function lumivaneLoad(url) {
  try { loadMovie(url); } catch (err) { send({e: "error", m: String(err)}); }
}
function loadMovie(url) {
  if (player) player.remove();
  player = window.RufflePlayer.newest().createPlayer();
  document.getElementById("stage").appendChild(player);
  player.volume = muted ? 0 : 1;
  const onCommand = (command, args) => { send({e: "command", c: String(command), a: String(args)}); return true; };
  if (player.ruffle && player.ruffle().addFSCommandHandler) player.ruffle().addFSCommandHandler(onCommand);
  else player.onFSCommand = onCommand;
  player.addEventListener("loadedmetadata", () => {
    player.volume = muted ? 0 : 1;  // the player takes a volume only once its movie is there
    const m = player.metadata || {};
    send({e: "loaded", w: m.width || 0, h: m.height || 0});
    requestAnimationFrame(() => requestAnimationFrame(() => send({e: "frame"})));
  });
  const loading = player.ruffle ? player.ruffle().load({url: url, allowScriptAccess: true}) : player.load({url: url, allowScriptAccess: true});
  Promise.resolve(loading).catch((err) => send({e: "error", m: String(err)}));
}
function lumivaneUnload() { if (player) { player.remove(); player = null; } }
function lumivanePlay() { if (player) player.play(); }
function lumivaneStop() { if (player) player.pause(); }
function lumivaneIsPlaying() { return !!player && !!player.isPlaying; }
window.addEventListener("load", () => send({e: "ready"}));
</script></head>
<body><div id="stage"></div></body></html>
)HTML";
}

// Serves the page, Ruffle's files from its folder and the current movie; nothing else.
class PlayerFiles final : public QWebEngineUrlSchemeHandler {
public:
    explicit PlayerFiles(QString ruffleFolder) : m_ruffleFolder(std::move(ruffleFolder)) {}
    QByteArray Movie;
    int MovieNumber = 0;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString path = url.path();
        if (url.host() != "player") {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (path == "/" || path == "/index.html") {
            Reply(job, "text/html", PlayerPage());
        } else if (path.startsWith("/movie/")) {
            Reply(job, "application/x-shockwave-flash", Movie);
        } else if (path.startsWith("/ruffle/")) {
            // Only plain file names inside Ruffle's folder.
            const QString name = path.mid(8);
            if (name.isEmpty() || name.contains('/') || name.startsWith('.')) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            QFile file(QDir(m_ruffleFolder).filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            const QByteArray type = name.endsWith(".wasm") ? "application/wasm"
                                    : name.endsWith(".js") ? "text/javascript"
                                                           : "application/octet-stream";
            Reply(job, type, file.readAll());
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        }
    }

private:
    void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes)
    {
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    QString m_ruffleFolder;
};

// No request leaves the host: only the player's own scheme and in-memory data pass.
class LocalOnly final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        const bool local = (scheme == QString::fromLatin1(kScheme) && info.requestUrl().host() == "player") ||
                           scheme == "data" || scheme == "blob";
        info.block(!local);
    }
};

class PlayerPageView final : public QWebEnginePage {
public:
    PlayerPageView(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    std::function<void(const QJsonObject&)> Event;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line, const QString& source) override
    {
        // LUMIVANE_FLASH_DEBUG=1 shows the page's own messages (Ruffle's among them).
        if (qEnvironmentVariableIntValue("LUMIVANE_FLASH_DEBUG"))
            std::cerr << "lumivane-flash page: " << source.toStdString() << ":" << line << ": " << message.toStdString() << "\n";
        if (!message.startsWith("lumivane:"))
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(message.mid(9).toUtf8());
        if (doc.isObject() && Event)
            Event(doc.object());
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // The page never goes anywhere else.
        return !isMainFrame || url.toString().startsWith(kOrigin);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // A movie may run script in the page (a "javascript:" address, as Flash allowed with
    // script access on). The page reaches nothing, and its dialogs, which would stop the
    // page until someone answers them, are answered at once.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

class Host final : public QObject {
public:
    Host(QWidget& view, PlayerFiles& files, PlayerPageView& page) : m_view(view), m_files(files), m_page(page)
    {
        m_page.Event = [this](const QJsonObject& e) { OnPageEvent(e); };
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { ReadInput(); });
        m_commandWindow.start();
    }

    // The page's whole sound is switched, in the browser engine: the player's own volume
    // exists only once a movie has loaded, and a tone on the movie's first frame would be
    // heard before it could be set.
    void SetMuted(bool muted)
    {
        m_muted = muted;
        m_page.setAudioMuted(muted);
        if (m_ready)
            m_page.runJavaScript(muted ? "lumivaneMute(true)" : "lumivaneMute(false)");
    }

private:
    void ReadInput()
    {
        char chunk[65536];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // The engine closed the pipe or ended: so does the host.
            m_input->setEnabled(false);
            QApplication::quit();
            return;
        }
        m_buffer.append(chunk, static_cast<qsizetype>(got));
        while (HandleOne()) {
        }
    }

    // Handles one complete request from the buffer; false when more input is needed.
    bool HandleOne()
    {
        if (m_pendingMovie >= 0) {
            if (m_buffer.size() < m_pendingMovie)
                return false;
            const QByteArray movie = m_buffer.left(m_pendingMovie);
            m_buffer.remove(0, m_pendingMovie);
            m_pendingMovie = -1;
            LoadMovie(movie);
            return true;
        }
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            if (static_cast<std::size_t>(m_buffer.size()) > kMaxHostLine) {
                Send({"error", "request line too long"});
                QApplication::exit(1);
            }
            return false;
        }
        const std::string line = m_buffer.left(end).toStdString();
        m_buffer.remove(0, end + 1);
        const std::vector<std::string> f = HostFields(line);
        const std::string& verb = f[0];
        if (verb == "load" && f.size() == 2) {
            const long long length = std::atoll(f[1].c_str());
            if (length <= 0 || length > static_cast<long long>(kMaxSwfFileLength)) {
                Send({"error", "movie of impossible length"});
                QApplication::exit(1);
                return false;
            }
            m_pendingMovie = static_cast<qsizetype>(length);
        } else if (verb == "play") {
            m_page.runJavaScript("window.lumivanePlay && lumivanePlay()");
        } else if (verb == "stop") {
            m_page.runJavaScript("window.lumivaneStop && lumivaneStop()");
        } else if (verb == "unload") {
            m_stopped = true;
            m_page.runJavaScript("window.lumivaneUnload && lumivaneUnload()");
        } else if (verb == "mute" && f.size() == 2) {
            SetMuted(f[1] == "1");
        } else if (verb == "size" && f.size() == 3) {
            m_view.resize(std::atoi(f[1].c_str()), std::atoi(f[2].c_str()));
        } else if (verb == "is-playing") {
            m_page.runJavaScript("lumivaneIsPlaying()", [this](const QVariant& playing) {
                Send({"playing", playing.toBool() && !m_stopped ? "1" : "0"});
            });
        } else if (verb == "quit") {
            QApplication::quit();
        }
        return true;
    }

    void LoadMovie(const QByteArray& bytes)
    {
        m_stopped = false;
        try {
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            std::vector<std::uint8_t> movie = UncompressedSwf(data, static_cast<std::size_t>(bytes.size()));
            std::vector<std::uint8_t> watched = InjectStopWatcher(movie);
            if (!watched.empty())
                movie = std::move(watched);
            m_files.Movie = QByteArray(reinterpret_cast<const char*>(movie.data()), static_cast<qsizetype>(movie.size()));
        } catch (const std::exception& e) {
            Send({"error", e.what()});
            return;
        }
        ++m_files.MovieNumber;
        const QString url = kOrigin + "movie/" + QString::number(m_files.MovieNumber) + ".swf";
        const QString call = "lumivaneLoad(\"" + url + "\")";
        if (m_ready)
            m_page.runJavaScript(call);
        else
            m_loadWhenReady = call;
    }

    void OnPageEvent(const QJsonObject& e)
    {
        const QString kind = e.value("e").toString();
        if (kind == "ready") {
            m_ready = true;
            SetMuted(m_muted);
            Send({"ready"});
            if (!m_loadWhenReady.isEmpty())
                m_page.runJavaScript(std::exchange(m_loadWhenReady, QString()));
        } else if (kind == "loaded") {
            Send({"loaded", std::to_string(e.value("w").toInt()), std::to_string(e.value("h").toInt())});
        } else if (kind == "frame") {
            Send({"frame"});
        } else if (kind == "error") {
            Send({"error", e.value("m").toString().toStdString()});
        } else if (kind == "command") {
            const std::string command = e.value("c").toString().toStdString();
            if (command == kStopWatcherCommand) {
                m_stopped = true;
                Send({"stopped"});
                return;
            }
            if (m_commandWindow.elapsed() >= 1000) {
                m_commandWindow.restart();
                m_commandsInWindow = 0;
            }
            // "quit" always passes: a movie that ends with it after a burst of other
            // commands must still end the saver.
            if (++m_commandsInWindow <= kCommandsPerSecond || command == "quit")
                Send({"command", command, e.value("a").toString().toStdString()});
        }
    }

    QWidget& m_view;
    PlayerFiles& m_files;
    PlayerPageView& m_page;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_buffer;
    qsizetype m_pendingMovie = -1;
    bool m_ready = false;
    bool m_stopped = false;
    QString m_loadWhenReady;
    QElapsedTimer m_commandWindow;
    int m_commandsInWindow = 0;
    bool m_muted = false;
};

QString DefaultRuffleFolder()
{
    // Beside the program in a build tree, else in the data folder of the prefix the program
    // is installed under (<prefix>/bin/../share/lumivane/ruffle).
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = folder + "/ruffle";
    if (QFileInfo::exists(beside + "/ruffle.js"))
        return beside;
    return QDir::cleanPath(folder + "/" + QStringLiteral(LUMIVANE_RUFFLE_FROM_BIN));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        if (argv[1][2] == 'v')
            std::printf("lumivane-flash %s\n", LUMIVANE_VERSION);
        else
            std::printf("usage: lumivane-flash [--parent <X11 window id>] [--size <w> <h>] [--mute] [--ruffle <folder>]\n"
                        "Plays Flash movies for the Lumivane engine, which starts it and talks to it on its\n"
                        "standard input and output; it ends when its input closes.\n");
        return 0;
    }
    // The host never outlives the engine that started it, even when started by hand.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_IGN);

    // The browser engine draws through Qt Quick, which needs the X server's GL integration:
    // without it the first page crashes the host. The engine switches that integration off
    // for itself (it draws in software), and its children inherit the setting.
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none")
        qunsetenv("QT_XCB_GL_INTEGRATION");

    // Chromium's sandbox cannot run as root; there the host alone runs without it. The
    // page still reaches nothing but its own scheme (LocalOnly) and no files.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (geteuid() == 0)
        flags += " --no-sandbox";
    flags += " --autoplay-policy=no-user-gesture-required --disable-features=MediaRouter --disable-background-networking";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    WId parent = 0;
    int width = 320, height = 240;
    bool muted = false;
    QString ruffleFolder = DefaultRuffleFolder();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--parent" && i + 1 < args.size())
            parent = static_cast<WId>(args[++i].toULongLong(nullptr, 0));
        else if (args[i] == "--size" && i + 2 < args.size()) {
            width = args[++i].toInt();
            height = args[++i].toInt();
        } else if (args[i] == "--mute")
            muted = true;
        else if (args[i] == "--ruffle" && i + 1 < args.size())
            ruffleFolder = args[++i];
    }
    if (!QFileInfo::exists(ruffleFolder + "/ruffle.js")) {
        Send({"error", "the Ruffle player is not installed in " + ruffleFolder.toStdString()});
        return 1;
    }

    // A profile that keeps nothing on disk.
    QWebEngineProfile profile;
    PlayerFiles files(ruffleFolder);
    LocalOnly interceptor;
    profile.installUrlSchemeHandler(kScheme, &files);
    profile.setUrlRequestInterceptor(&interceptor);
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);

    // The view lives in a plain holder window; the holder is what goes into the engine's
    // panel (the view's own window may be made anew by the browser engine).
    QWidget holder;
    holder.setAttribute(Qt::WA_NativeWindow);
    holder.setStyleSheet("background: black");
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWebEngineView(&holder);
    layout->addWidget(view);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* page = new PlayerPageView(&profile, view);
    page->setBackgroundColor(Qt::black);
    view->setPage(page);
    Host host(holder, files, *page);
    host.SetMuted(muted);

    holder.resize(width, height);
    view->setUrl(QUrl(kOrigin + "index.html"));
    // Showing a top-level widget resets its window's parent, so the window goes into the
    // engine's panel after it is shown.
    holder.show();
    if (parent != 0) {
        if (QWindow* foreign = QWindow::fromWinId(parent)) {
            holder.windowHandle()->setParent(foreign);
            holder.windowHandle()->setPosition(0, 0);
        }
    }
    return app.exec();
}
