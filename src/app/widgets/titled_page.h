#pragma once

#include <QWidget>

// A page that shows its title alone, in the page frame unless `framed` is false (the sign-in
// and registration screens have no app bar): the screens still to come open one.
class TitledPage : public QWidget {
    Q_OBJECT
public:
    explicit TitledPage(const QString& title, bool framed = true, QWidget* parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};
