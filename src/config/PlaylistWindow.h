#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/QtMediaPlayer.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace lumivane {

class RegistryStore;

// The editor of the user's own music playlist: a list of sound files that can be added,
// removed, reordered and listened to. The list lives in the settings store under the
// saver's "PlayList" key; the editor reads it each time it opens and writes it each time it
// closes. Rows keep the stored bytes of their paths, so a path that is not valid text
// survives an edit unchanged.
class TPlaylistWindow final : public QDialog {
    Q_OBJECT

public:
    TPlaylistWindow(RegistryStore& store, std::string saverName, QWidget* parent = nullptr);

    void LoadCustomPlayList();
    // A store that cannot be written is told in a message; the store keeps what it held.
    void SaveCustomPlayList();

    // The open dialog; tests replace it. It gets the dialog's title, folder and filter and
    // returns the chosen files, none when the user cancels.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& title, const QString& folder,
                                                  const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }

    // The rows as stored.
    std::vector<std::string> Rows() const;
    const QString& InitialFolder() const { return m_initialFolder; }
    const QString& Filter() const { return m_filter; }

    void btnMelodyAddClick();
    void btnMelodyDeleteClick();
    void btnMelodyDelAllClick();
    void btnMelodyUpClick();
    void btnMelodyDownClick();
    void btnPlayClick();
    void btnStopClick();
    void UpdatePlaylistButtons();

    QListWidget* lbMelodies = nullptr;
    QPushButton* btnMelodyAdd = nullptr;
    QPushButton* btnMelodyDelete = nullptr;
    QPushButton* btnMelodyDelAll = nullptr;
    QPushButton* btnMelodyUp = nullptr;
    QPushButton* btnMelodyDown = nullptr;
    QLabel* lblSoundPreview = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void AddRow(const std::string& path);
    void MoveSelected(int step);

    RegistryStore& m_store;
    std::string m_saverName;
    QString m_initialFolder;
    QString m_filter;
    FileChooser m_chooseFiles;
    // The preview player, made on the first Play so that an editor never played opens no
    // sound device; it is not stopped when the editor closes.
    std::unique_ptr<QtMediaPlayer> MPlay;
};

}  // namespace lumivane
