#pragma once

#include <QLabel>

// The bar of the pages before sign-in: the centred white title alone, without the sync and
// sign-out buttons of the signed-in app bar.
class PlainAppBar : public QLabel {
    Q_OBJECT
public:
    explicit PlainAppBar(const QString& title, QWidget* parent = nullptr);
};
