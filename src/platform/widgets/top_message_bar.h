#pragma once

#include <QFrame>

class QLabel;
class QPropertyAnimation;
class QTimer;

namespace nav {

// A floating message bar at the top of its parent: slides in, then hides itself after a while.
class TopMessageBar : public QFrame {
    Q_OBJECT
public:
    explicit TopMessageBar(QWidget* parent);

    // With a title, the title stands in bold above the message.
    void showMessage(const QString& message, int durationMs, const QString& title = {});
    QString text() const;
    QString title() const;
    QLabel* titleLabel() const { return m_title; }
    void dismiss();
    // Keeps the bar centred at the top of its parent.
    void place();

private:
    QLabel* m_title;
    QLabel* m_label;
    QTimer* m_timer;
    QPropertyAnimation* m_slide;
};

} // namespace nav
