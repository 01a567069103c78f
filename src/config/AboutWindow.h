#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace lumivane {

// The program's icon, drawn for the project; the window icon of every run mode.
QIcon ProgramIcon();

// The About window of the settings dialog: the program's icon, the saver's name, the
// author's text and a link to the saver's web site.
class TAboutWindow final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutWindow(QWidget* parent = nullptr);

    // What the window shows the next time; an empty text keeps the one shown before, and an
    // empty address hides the link.
    void SetTexts(const std::string& saverName, const std::string& aboutText, const std::string& websiteUrl);

    void LinkClick();

    QLabel* imgIcon = nullptr;
    QLabel* Title = nullptr;
    QScrollArea* TextBox = nullptr;
    QLabel* Text = nullptr;
    QLabel* Link = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    // The link opens on a click, or on the space bar when it has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_websiteUrl;
};

}  // namespace lumivane
