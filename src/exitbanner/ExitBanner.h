#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>

#include "common/Geometry.h"

class QLabel;

namespace lumivane {

// Where the banner comes from: the package's exit banner block and its address.
struct ExitBannerSource {
    std::string PackagePath;
    std::int64_t BlockPosition = 0;  // absolute file position of the block
    std::int32_t StoredSize = 0;     // ExitBannerStoredSize
    std::int32_t Size = 0;           // ExitBannerSize, inflated
    std::string Type;                // ExitBannerType, e.g. ".PNG"
    std::string Url;                 // ExitBannerUrl, may be empty
};

// The banner picture, inflated and decoded; a null image when the block is missing, not a
// picture, or larger than the decoders accept. Reads nothing beyond what such a picture
// can take.
QImage LoadExitBannerPicture(const ExitBannerSource& source);

// Only web addresses are opened from the banner: an address of any other scheme (a file,
// a script, a program's own handler) comes from a package the user did not write.
bool IsBannerAddress(const std::string& url);

// The borderless banner window: the picture over a white, black-outlined shape, and the
// close glyph in the top-right corner. A click on the picture opens the address (when it
// is a web address) and closes the window; a click on the glyph just closes it.
class TExitWindow final : public QDialog {
public:
    TExitWindow(const QImage& picture, std::string url);

    // Centred on `screen` (desktop coordinates); a banner larger than the screen overhangs
    // it on every side.
    void PlaceOn(const Rect& screen);

    void imgBannerClick();
    void CloseClick();

    QLabel* Banner() const { return imgBanner; }
    QLabel* CloseGlyph() const { return imgClose; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_url;
    QLabel* imgBanner = nullptr;
    QLabel* imgClose = nullptr;
};

// The close glyph's place: 21 x 21, 8 pixels from the top and 9 from the right edge.
inline constexpr int kCloseGlyphSize = 21;
inline constexpr int kCloseGlyphTop = 8;
inline constexpr int kCloseGlyphRight = 9;

// Shows the banner modally on `screen` and returns when it has been closed. At most once
// per run: every later call returns at once, also when the first one found nothing to
// show. Nothing is shown, and nothing reported, when the package has no banner or the
// picture cannot be read.
void DisplayExitBanner(const ExitBannerSource& source, const Rect& screen);
// Closes the banner while DisplayExitBanner shows it, so that it returns, and tells whether
// it was showing. A run ended from outside (a signal) ends without waiting for the viewer.
bool CloseExitBanner();
// Whether DisplayExitBanner has run in this process; the tests start a new run with Reset.
bool ExitBannerDisplayed();
void ResetExitBanner();

}  // namespace lumivane
