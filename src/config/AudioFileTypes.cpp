/*
 * Finds which audio file extensions the media layer can decode and builds a file dialog filter
 * from such a list. PlayableAudioExtensions yields lower-case extensions without dots, the form
 * AudioFileFilter compares with its table of known types. Types with nothing playable are left
 * out, and playable extensions the table lacks are gathered in a group of their own.
 */
#include "config/AudioFileTypes.h"

#include <QMediaFormat>
#include <QMimeType>
#include <vector>

namespace lumivane {

namespace {

struct AudioType {
    const char* Name;
    QStringList Extensions;
};

// The familiar types first, in the order the filter lists them, then the others the media
// layer may know. "*.wma" has its dot: without it the pattern would match every name ending
// in those letters.
const std::vector<AudioType>& KnownAudioTypes()
{
    // The order here is the order of the filters and of the patterns within them.
    static const std::vector<AudioType> types = {
        {"MIDI Files", {"mid", "midi"}},
        {"MP3 Files", {"mp3"}},
        {"Wave Files", {"wav"}},
        {"Windows Media Audio", {"wma"}},
        {"Ogg Audio", {"ogg", "oga", "opus"}},
        {"FLAC Audio", {"flac"}},
        {"MPEG-4 Audio", {"m4a", "aac"}},
    };
    return types;
}

}  // namespace

QStringList PlayableAudioExtensions()
{
    QStringList extensions;
    QMediaFormat probe;
    for (const QMediaFormat::FileFormat format : probe.supportedFileFormats(QMediaFormat::Decode)) {
        switch (format) {
        case QMediaFormat::MP3:
        case QMediaFormat::Wave:
        case QMediaFormat::WMA:
        case QMediaFormat::FLAC:
        case QMediaFormat::Ogg:
        case QMediaFormat::Mpeg4Audio:
        case QMediaFormat::AAC:
            // Leaves only the switch and goes on to the suffixes, while continue in the default
            // case skips the format.
            break;
        default:
            continue;  // video containers
        }
        // Formats may share suffixes, so each is added only once, in lower case.
        for (const QString& suffix : QMediaFormat(format).mimeType().suffixes())
            if (!extensions.contains(suffix.toLower()))
                extensions.append(suffix.toLower());
    }
    return extensions;
}

QString AudioFileFilter(const QStringList& playableExtensions)
{
    auto patterns = [](const QStringList& extensions) {
        QStringList list;
        for (const QString& extension : extensions)
            list.append(QStringLiteral("*.") + extension);
        return list.join(QLatin1Char(' '));
    };
    QStringList all;
    QStringList filters;
    for (const AudioType& type : KnownAudioTypes()) {
        QStringList offered;
        // The comparison is case-sensitive: "MP3" in the list would not match "mp3" here and would
        // end up among the others.
        for (const QString& extension : type.Extensions)
            if (playableExtensions.contains(extension))
                offered.append(extension);
        if (offered.isEmpty())
            continue;
        // Collects what the named types cover, both for the combined entry and to find the
        // remainder below.
        all += offered;
        filters.append(QString::fromLatin1(type.Name) + QStringLiteral(" (") + patterns(offered) + QLatin1Char(')'));
    }
    QStringList others;
    for (const QString& extension : playableExtensions)
        if (!all.contains(extension))
            others.append(extension);
    if (!others.isEmpty()) {
        all += others;
        filters.append(QStringLiteral("Other Audio Files (") + patterns(others) + QLatin1Char(')'));
    }
    // Happens only for an empty list, since each extension lands either in a named type or among
    // the others. The pattern then admits every file.
    if (all.isEmpty())
        return QStringLiteral("Audio Files (*)");
    // Put first although built last, because it needs the complete list. For mp3, wav and xyz the
    // result is "Audio Files (*.mp3 *.wav *.xyz);;MP3 Files (*.mp3);;Wave Files (*.wav);;Other
    // Audio Files (*.xyz)"; Qt's file dialogs separate filters by two semicolons.
    filters.prepend(QStringLiteral("Audio Files (") + patterns(all) + QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}

}  // namespace lumivane
