#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSize>

class LabelView;

// Lays the label out off-screen in `logicalSize` label pixels and renders it at the capture
// ratio (1.5) on white. After each image it waits `waitMs`; when the label changed meanwhile
// (its logo arrived) it is painted again, at most four images in all. Gives the last image as
// PNG, empty when nothing could be drawn. Takes ownership of the view and deletes it.
QCoro::Task<QByteArray> labelCapture(LabelView* view, int waitMs, QSize logicalSize);

struct LabelContent;

// The label built from `content` and captured at its configured size and wait.
QCoro::Task<QByteArray> captureLabel(const LabelContent& content);
