/*
 * Builds the About dialog in code and fills it with a saver's texts. The constructor lays out
 * icon, title, scrolling text, link and close button with default wording, and SetTexts then
 * replaces what it is given. The link is an ordinary label: an event filter on it turns a click or
 * the space bar into LinkClick, which opens the address stored by the last SetTexts.
 */
#include "config/AboutWindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/ConfigPanel.h"
#include "config/WebAddress.h"
#include "package/Translation.h"
#include "platform/PackageText.h"

namespace lumivane {

namespace {
constexpr int kDesignWidth = 354;
constexpr int kDesignHeight = 211;
constexpr int kIconSize = 32;
constexpr int kLinkWidth = 193;
}  // namespace

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/lumivane/lumivane.svg"));
}

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutWindow"));
    setWindowTitle(TranslatedCaption("About"));
    setMinimumSize(kDesignWidth, kDesignHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 12);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    imgIcon = new QLabel(this);
    imgIcon->setFixedSize(kIconSize, kIconSize);
    // Read once, so a window icon set after construction does not reach this label.
    const QIcon icon = windowIcon().isNull() ? ProgramIcon() : windowIcon();
    imgIcon->setPixmap(icon.pixmap(kIconSize, kIconSize));
    top->addWidget(imgIcon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    Title = new QLabel(QStringLiteral("Screen Saver"), this);
    // Starts from the label's own font, so only weight and size differ from the theme.
    QFont bold = Title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Title->setFont(bold);
    // Without this, QLabel guesses the format and would render text that looks like HTML as
    // markup. The text and link labels are set the same way.
    Title->setTextFormat(Qt::PlainText);
    Title->setWordWrap(true);
    column->addWidget(Title);

    TextBox = new QScrollArea(this);
    TextBox->setFrameShape(QFrame::NoFrame);
    TextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the label take the width of the view, so its lines wrap there; with the horizontal bar
    // off, wider content could not be scrolled to.
    TextBox->setWidgetResizable(true);
    TextBox->setMinimumSize(281, 85);
    // Has no parent yet: setWidget below makes the scroll area its owner.
    Text = new QLabel(QStringLiteral("Version 1.0"));
    Text->setTextFormat(Qt::PlainText);
    Text->setWordWrap(true);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextBox->setWidget(Text);
    column->addWidget(TextBox, 1);

    Link = new QLabel(this);
    Link->setTextFormat(Qt::PlainText);
    Link->setCursor(Qt::PointingHandCursor);
    Link->setMaximumWidth(kLinkWidth);
    QFont underlined = Link->font();
    underlined.setUnderline(true);
    Link->setFont(underlined);
    // The palette's link colour: blue on light themes, readable on dark ones.
    QPalette linkColours = Link->palette();
    // A plain-text label draws with the WindowText role, so the link colour is copied into that
    // role.
    linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Link));
    Link->setPalette(linkColours);
    // A label takes no focus by default; without this the space bar would never reach the filter.
    Link->setFocusPolicy(Qt::StrongFocus);
    Link->installEventFilter(this);
    column->addWidget(Link);
    top->addLayout(column, 1);
    root->addLayout(top, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);

    auto* buttons = new QHBoxLayout;
    btnClose = new QPushButton(TranslatedCaption("Close", {}, kLongestButtonCaption), this);
    btnClose->setMinimumWidth(82);
    // Enter presses this button even while the link has the focus.
    btnClose->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutWindow::SetTexts(const std::string& saverName, const std::string& aboutText, const std::string& websiteUrl)
{
    if (!saverName.empty())
        Title->setText(FromWindows1252(saverName));
    // Only CR LF pairs are changed; a CR on its own stays.
    if (!aboutText.empty())
        Text->setText(FromWindows1252(aboutText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Stored even when empty, unlike the two texts above, so an old address cannot be opened
    // later.
    m_websiteUrl = websiteUrl;
    if (!websiteUrl.empty()) {
        const QString shown = FromWindows1252(websiteUrl);
        // Shortened to the label's maximum width, measured in its underlined font; the tool tip
        // keeps the whole address.
        Link->setText(Link->fontMetrics().elidedText(shown, Qt::ElideRight, kLinkWidth));
        Link->setToolTip(shown);
    }
    // With an empty address the label keeps its old text but is hidden.
    Link->setVisible(!websiteUrl.empty());
}

bool TAboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Link) {
        // Acts on the release of the left button, so other buttons do nothing.
        const bool clicked = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool spacePressed = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        if (clicked || spacePressed) {
            LinkClick();
            // Handled here, so the event does not go on to the label.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutWindow::LinkClick()
{
    // Uses the full stored address, not the shortened text on the label.
    OpenWebAddress(m_websiteUrl);
}

}  // namespace lumivane
