#pragma once

#include <functional>
#include <string>

#include "common/Geometry.h"

namespace lumivane {

// One hidden media player of the saver window: the music, the enter sounds and the video
// items each have their own. It opens one file by name, plays it from the start and
// reports a successful end of play while its end notification is on. The platform's
// implementation lives in platform/; the tests drive the saver's media logic with a fake.
//
// Opening is quick and checks only what can be known at once (the file exists and can be
// read; for a player without a picture, that sound can be heard at all). Whether the
// content can be decoded is known later: the player then reports Failed and never its end.
// All calls and reports happen on the user-interface thread; no report comes from inside
// a call, so a report handler may open, play and close the player freely.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Closes what was open and opens file. False when it cannot be played at all; the
    // player is then closed.
    virtual bool Open(const std::string& file) = 0;
    // Plays the open file from its start (again, after an end).
    virtual void Play() = 0;
    // Stops and forgets the file; what was playing reports nothing more.
    virtual void Close() = 0;
    // The file last opened; empty when closed.
    virtual const std::string& FileName() const = 0;
    // The sound volume from 0 (silent) to 1000 (full), kept across files.
    virtual void SetVolume(int volume) = 0;

    // The end notification: EndOfPlay is called once per successful end while it is on.
    void SetNotify(bool on) { m_notify = on; }
    bool Notify() const { return m_notify; }

    // A successful end of play (only while Notify is on).
    std::function<void()> EndOfPlay;
    // The open file cannot be decoded or played; nothing more comes of it.
    std::function<void()> Failed;
    // The picture's natural size is known (players with a picture only; 0 x 0 for a file
    // without one). Comes once per Open, before the first picture is shown.
    std::function<void(Size)> PictureSize;

protected:
    // For implementations: the end of play, reported only while the notification is on.
    void ReportEndOfPlay()
    {
        if (m_notify && EndOfPlay)
            EndOfPlay();
    }

private:
    bool m_notify = false;
};

}  // namespace lumivane
