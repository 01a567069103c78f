#pragma once

#include <QFrame>
#include <QImage>
#include <QTimer>
#include <functional>

#include "common/Bitmap32.h"
#include "trans/TransitionEngine.h"

namespace lumivane {

// The small animated preview of the Effects page: each click on the effect list plays the
// selected effect once, for one second, between the two sample pictures, on the same
// transition worker and flags the saver's transitions use. The direction alternates, so
// every preview starts from the picture the panel shows.
class EffectPreview final : public QFrame {
    Q_OBJECT

public:
    // `selectedEntry` gives the list's selected entry (0-based), or -1 when none is selected.
    EffectPreview(std::function<int()> selectedEntry, QWidget* parent = nullptr);
    ~EffectPreview() override;

    // The panel is opened: it shows sample 2 and the timer starts.
    void Start();
    // The dialog closes: the timer stops and a running preview is called off.
    void Stop();

    // The list was clicked or its selection moved: a running preview stops at its next
    // frame and the next tick starts the new one.
    void lbEffectsClick();
    // Every 200 ms: starts the requested preview once no transition runs.
    void tmrPreviewTransTimer();

    // What the panel shows now (the last frame painted).
    const QImage& ShownPicture() const { return m_shown; }
    // The sample that the next preview ends with: 1 or 2.
    int NextNewSample() const { return PreviewToggle ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<int()> m_selectedEntry;
    Bitmap32 ImgPT1;
    Bitmap32 ImgPT2;
    QImage m_shown;
    bool PreviewRequested = false;
    // false: the next preview goes from sample 2 to sample 1; true: the reverse.
    bool PreviewToggle = false;
    QTimer tmrPreviewTrans;
    // Last, so that it is closed before the pictures its frames are painted into go away.
    TransitionWorker m_worker;
};

}  // namespace lumivane
