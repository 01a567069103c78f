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

// `PanelDisplay` as the media logic sees it.
class PanelDisplayAdapter final : public MediaPanel {
public:
    explicit PanelDisplayAdapter(MediaPanelWidget& panel) : m_panel(panel) {}
    void SetBounds(const Rect& bounds) override { m_panel.setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height()); }
    void SetVisible(bool visible) override
    {
        m_panel.setVisible(visible);
        if (visible)
            m_panel.raise();
    }

private:
    MediaPanelWidget& m_panel;
};

}  // namespace lumivane
