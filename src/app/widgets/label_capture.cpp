/*
 * Turns a LabelView into pixels without showing a window on the screen. The functions that take a
 * LabelContent build the view and pass it to labelImage, which owns it until the last image is
 * made; labelCapture awaits that image and encodes it as PNG. The view's changed signal is what
 * asks for another image.
 */
#include "label_capture.h"

#include "app/utils/label_print_config.h"
#include "app/widgets/label_view.h"

#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <QCoroTimer>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int maxImages = 4;

QImage renderLabel(LabelView& view, QSize logicalSize)
{
    const double ratio = LabelPrintConfig::captureRatio;
    QImage image(int(std::ceil(logicalSize.width() * ratio)), int(std::ceil(logicalSize.height() * ratio)),
                 QImage::Format_RGB32);
    // Set before painting, so that the view goes on drawing in label pixels: a label of 500 by 250
    // fills an image of 750 by 375 at ratio 1.5.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    if (QLayout* layout = view.layout())
        layout->activate();
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

QCoro::Task<QImage> labelImage(LabelView* view, int waitMs, QSize logicalSize)
{
    const std::unique_ptr<LabelView> owned(view);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setFixedSize(logicalSize);
    view->show();

    auto changed = std::make_shared<bool>(false);
    QObject::connect(view, &LabelView::changed, view, [changed] { *changed = true; });
    QImage image;
    // The flag is cleared before each image, so a change during the wait costs one more round: a
    // logo that arrives in the first wait gives two images and two waits.
    for (int round = 0; round < maxImages; ++round) {
        *changed = false;
        image = renderLabel(*view, logicalSize);
        co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        if (!*changed)
            break;
    }
    co_return image;
}

QCoro::Task<QByteArray> labelCapture(LabelView* view, int waitMs, QSize logicalSize)
{
    const QImage image = co_await labelImage(view, waitMs, logicalSize);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        co_return {};
    co_return png;
}

namespace {

QSize logicalSizeOf(const LabelPrintConfig& config)
{
    return {config.width * LabelPrintConfig::labelScale, config.height * LabelPrintConfig::labelScale};
}

} // namespace

QCoro::Task<QByteArray> captureLabel(const LabelContent& content)
{
    return labelCapture(new LabelView(content), content.config.processTime, logicalSizeOf(content.config));
}

QCoro::Task<QImage> captureLabelImage(const LabelContent& content)
{
    return labelImage(new LabelView(content), content.config.processTime, logicalSizeOf(content.config));
}
