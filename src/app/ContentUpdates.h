#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/UpdateDescription.h"
#include "package/Records.h"

namespace lumivane {

struct SaverSession;
class TMediaUpdateThread;

// The drawing colour (0x00BBGGRR) of an update's colour text "#RRGGBB": characters 6-7, 4-5
// and 2-3 read as one hexadecimal number, white when that is empty or not a number. A text
// without "#" is read one character off, as the description format has always done.
std::int32_t UpdateColor(const std::string& text);

// The item record of an update stored at `fullPath`: label and size from the command's texts,
// everything else "use the settings".
TSaverItem UpdateItem(const TUpdateCommand& command, const std::string& extension);

// The extension of a file name, dot included ("" when there is none).
std::string FileExtension(const std::string& name);

// Appends an update's item to the run's item table, read from its file.
void AppendUpdateItem(SaverSession& session, const std::string& fullPath, const TUpdateCommand& command);

// At start-up: every active update whose file is still there joins the items again.
// Errors of the store end the reading silently.
void AppendStoredUpdates(SaverSession& session);

// The content update service of a full-screen run: the worker fetching the author's update
// description, and the hooks that retire, store and append updates on the user-interface
// thread.
class ContentUpdates {
public:
    explicit ContentUpdates(SaverSession& session);
    ~ContentUpdates();
    ContentUpdates(const ContentUpdates&) = delete;
    ContentUpdates& operator=(const ContentUpdates&) = delete;

    // Creates the worker with the package's update address, tells it the updates of earlier
    // runs and starts it.
    void Start();
    // No hook runs from now on; a download in progress is broken off.
    void Stop();

    // The hooks, public for tests.
    void Delete(const TUpdateCommand& command);
    void Add(const TUpdateCommand& command);

private:
    SaverSession& m_session;
    std::unique_ptr<TMediaUpdateThread> m_thread;
};

}  // namespace lumivane
