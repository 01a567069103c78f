#include "config/EffectPreview.h"

#include <QPainter>

#include "config/SamplePictures.h"
#include "platform/QtImage.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

namespace {
constexpr int kPreviewIntervalMs = 200;
// Whatever the speed setting, a preview lasts one second.
constexpr std::int32_t kPreviewDurationMs = 1000;
}  // namespace

EffectPreview::EffectPreview(std::function<int()> selectedEntry, QWidget* parent)
    : QFrame(parent), m_selectedEntry(std::move(selectedEntry)), ImgPT1(PreviewSample1()), ImgPT2(PreviewSample2())
{
    setObjectName(QStringLiteral("ImgPreviewTrans"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFixedSize(kSampleWidth + 2, kSampleHeight + 2);
    m_shown = ToQImage(ImgPT2);
    tmrPreviewTrans.setInterval(kPreviewIntervalMs);
    connect(&tmrPreviewTrans, &QTimer::timeout, this, &EffectPreview::tmrPreviewTransTimer);
}

EffectPreview::~EffectPreview() { Stop(); }

void EffectPreview::Start()
{
    m_shown = ToQImage(ImgPT2);
    update();
    tmrPreviewTrans.start();
}

void EffectPreview::Stop()
{
    tmrPreviewTrans.stop();
    m_worker.Close();
}

void EffectPreview::lbEffectsClick()
{
    TransitionAbort = true;
    PreviewRequested = true;
}

void EffectPreview::tmrPreviewTransTimer()
{
    if (TransitionRunning.load() || !PreviewRequested)
        return;
    const int entry = m_selectedEntry ? m_selectedEntry() : -1;
    if (entry < 0)
        return;
    const Bitmap32& newImage = PreviewToggle ? ImgPT2 : ImgPT1;
    const Bitmap32& oldImage = PreviewToggle ? ImgPT1 : ImgPT2;
    // The panel has no screen surfaces, so there is nothing to draw over the frames.
    const bool started = m_worker.StartTransition(
        [this](const Bitmap32& frame) {
            m_shown = ToQImage(frame);
            repaint();
        },
        newImage, entry + 1, kPreviewDurationMs, {}, oldImage);
    // A preview that did not start stays requested, and the direction stays, so the click
    // is not lost and the next preview still starts from the picture shown.
    if (!started)
        return;
    PreviewRequested = false;
    PreviewToggle = !PreviewToggle;
}

void EffectPreview::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), m_shown);
}

}  // namespace lumivane
