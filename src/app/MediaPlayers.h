#pragma once

#include <QWidget>
#include <string>

#include "media/MediaPlayer.h"
#include "media/VideoItems.h"
#include "platform/QtMediaPlayer.h"

namespace lumivane {

// The media logic's player on the platform's Qt Multimedia player.
class PlatformMediaPlayer final : public MediaPlayer {
public:
    explicit PlatformMediaPlayer(QVideoWidget* video = nullptr) : m_player(video)
    {
        m_player.Ended = [this] { ReportEndOfPlay(); };
        m_player.Failed = [this] {
            if (Failed)
                Failed();
        };
        m_player.PictureSize = [this](int width, int height) {
            if (PictureSize)
                PictureSize({width, height});
        };
    }

    bool Open(const std::string& file) override { return m_player.Open(file); }
    void Play() override { m_player.Play(); }
    void Close() override { m_player.Close(); }
    const std::string& FileName() const override { return m_player.FileName(); }
    void SetVolume(int volume) override { m_player.SetVolume(volume); }

private:
    QtMediaPlayer m_player;
};

// `PanelDisplay` as the media logic sees it. The panel and its video widget are made with
// the first video (or when the show warms its video player up): a show without videos has
// no video widget at all.
class PanelDisplayAdapter final : public MediaPanel {
public:
    explicit PanelDisplayAdapter(QWidget& window) : m_window(window) {}

    // The panel, made hidden on first use; the window owns it.
    MediaPanelWidget& Widget()
    {
        if (!m_panel)
            m_panel = new MediaPanelWidget(&m_window);
        return *m_panel;
    }
    // nullptr until a video needed the panel.
    MediaPanelWidget* Existing() const { return m_panel; }

    void SetBounds(const Rect& bounds) override
    {
        Widget().setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
    void SetVisible(bool visible) override
    {
        if (!visible && !m_panel)
            return;
        Widget().setVisible(visible);
        if (visible)
            m_panel->raise();
    }

private:
    QWidget& m_window;
    MediaPanelWidget* m_panel = nullptr;
};

}  // namespace lumivane
