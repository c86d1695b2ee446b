#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QPushButton;

// The bar above a register's table: a search field with a search sign in front, a toggle of
// segments and an add button, wrapping onto further lines when the window is narrow (spacing
// 4, spread to both ends). In a window 600 logical pixels wide or narrower the add button's
// label is 10 points high.
class RegisterBar : public QWidget {
    Q_OBJECT
public:
    // `segments`: each segment's label and the id the toggle reports for it, left to right.
    RegisterBar(int maxSearchWidth, const QList<QPair<QString, int>>& segments, QWidget* parent = nullptr);

    QLineEdit* search() const { return m_search; }
    QButtonGroup* segments() const { return m_segments; }
    QPushButton* segment(int id) const;
    QPushButton* addButton() const { return m_add; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_search;
    QButtonGroup* m_segments;
    QPushButton* m_add;
};
