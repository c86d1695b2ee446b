#pragma once

#include <QByteArray>
#include <QImage>
#include <QCoroTask>
#include <QSize>

class LabelView;

// Lays the label out off-screen in `logicalSize` label pixels and renders it at the capture
// ratio (1.5) on white. After each image it waits `waitMs`; when the label changed meanwhile
// (its logo arrived) it is painted again, at most four images in all. Gives the last image.
// Takes ownership of the view and deletes it.
QCoro::Task<QImage> labelImage(LabelView* view, int waitMs, QSize logicalSize);
// The same image as PNG, empty when nothing could be drawn.
QCoro::Task<QByteArray> labelCapture(LabelView* view, int waitMs, QSize logicalSize);

struct LabelContent;

// The label built from `content` and captured at its configured size and wait, as PNG (the
// preview) or as the image itself (the printer, which makes a PDF of it and needs no PNG).
QCoro::Task<QByteArray> captureLabel(const LabelContent& content);
QCoro::Task<QImage> captureLabelImage(const LabelContent& content);
