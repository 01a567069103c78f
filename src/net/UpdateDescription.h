#pragma once

#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class UpdateDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One command of an update description. Texts are single-byte (Latin-1) like every text of
// the settings store and the item table; characters outside Latin-1 become '?'.
struct TUpdateCommand {
    std::string Command;      // "add" or "delete" (lower-cased); anything else is ignored
    std::string UrlFileName;  // the URL's last part, see UrlFileNameOf
    std::string Url;          // the file's address and the update's identity
    std::string CaptionText;
    std::string LabelPositionWord;
    std::string FontColorText;
    std::string LabelXText;
    std::string LabelYText;
    std::string FontBgText;
    bool Transparent = true;
    bool Antialiased = true;
    bool Shadow = true;
    std::string FontNameText;
    bool Italic = true;
    bool Bold = true;
    std::string FontSizeText;
    std::string ImageSizeWord;
    std::string ImagePositionWord;
    std::string Content;  // the downloaded file, filled by the worker before the add step
};
using TUpdateCommands = std::vector<TUpdateCommand>;

// The update description's largest accepted size, and the largest file an add command may
// download.
inline constexpr std::int64_t kMaxUpdateDescriptionBytes = 4 * 1024 * 1024;
inline constexpr std::int64_t kMaxUpdateMediaBytes = 64 * 1024 * 1024;

// The part of the URL after its last backslash or colon once every "/" is a backslash:
// "http://x/a/sun.jpg?size=2" gives "sun.jpg?size=2".
std::string UrlFileNameOf(std::string_view url);

// Parses the description: the document element must be `items`; each `item` child is one
// command, in document order. No DTD is processed: a document declaring entities is refused,
// like one that is not XML. At most kMaxUpdateCommands commands are read.
inline constexpr std::size_t kMaxUpdateCommands = 1000;
TUpdateCommands ParseUpdateDescription(const QByteArray& document);

}  // namespace lumivane
