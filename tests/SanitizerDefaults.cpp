// Defaults of the sanitizer runtimes for every program of a sanitizer or fuzz build (the
// build links this file into each of them); options given in the environment still win.

extern "C" {

// Qt's font database leaves fontconfig's caches to the end of the process, and fontconfig
// never frees them; the leak checker would report them after every program that draws text.
// Qt Multimedia's GStreamer back end does the same with what it sets up once per process
// (GLib's type system, GStreamer's plugin registry, the PulseAudio contexts of the device
// monitor and of the players), for every program that plays a sound or asks which formats
// can be played; GStreamer's SRT plugin loads libsrt, which does the same. One of them, an
// error text of GStreamer's Vulkan probe, shows only libc's vasprintf in its short stack;
// this code base calls no vasprintf. Qt's X11 platform talks to the session bus through
// libdbus, which keeps what it read from the bus to the end as well.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:QPlatformMediaIntegration::instance\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n"
           "leak:libgstreamermediaplugin.so\n"
           "leak:libQt6Multimedia.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libsrt-gnutls.so\n"
           "leak:__vasprintf_internal\n"
           "leak:libdbus-1.so\n";
}

// Where undefined behaviour was found is only half of it: how the program got there too.
const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

}
