#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "package/PackageReader.h"
#include "package/RegistryStore.h"
#include "package/Settings.h"

namespace lumivane {

// What a run has read from its package and the settings store: the trailer, the texts,
// the tables and the user's settings over the package's defaults. Owned by the saver
// window; lives until the process ends.
struct SaverSession {
    explicit SaverSession(std::string programFile);

    std::string ProgramFile;
    PackageReader Package;
    // The run's copy of the trailer: random background colours and styles are written
    // into it while the show runs.
    TPackageTrailer Trailer;
    TSCVarSizeInfo Texts;
    std::vector<TSaverItem> Items;
    std::vector<TExtraIMGData> ExtraItemData;
    std::vector<TMaskRecord> Masks;
    std::vector<TEnterSoundRecord> EnterSounds;
    std::vector<TSaverItem> Melodies;
    // The user's own playlist, read in show runs when UseCustomPlaylist is on: one entry per
    // stored row, empty where the stored row is empty.
    std::vector<std::string> CustomPlaylist;
    int CurrentMelody = 0;
    int ScreenCount = 1;
    TSaverSettings Settings;
    // Set when the run is ended from outside (a signal, the host's window gone) rather than
    // by the user coming back: no exit banner and no exit address follow then.
    bool EndedFromOutside = false;
    RegistryStore Store{RegistryStore::DefaultPath()};

    bool AllowPresentationMode() const { return Trailer.AllowPresentationMode != 0; }
    // The settings key of this saver, below the current user's hive.
    std::string SettingsKey() const;
    // Reads the preview picture (only the trailer and its block); false when there is none.
    bool LoadPreviewPicture(QImage& picture) const;
    // The package's temporary folder, or "" when there is none to be had.
    std::string TempFolder() const;
    // Throws RegistryError when the store cannot be written; it then holds what it held.
    void SaveSettings();
};

}  // namespace lumivane
