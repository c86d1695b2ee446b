#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;

// The body of a page with actions: the body scrolls in the height left, and the action row
// (Save, Close, Submit) stays at the foot, in view however long the body is, so that a person
// never scrolls to find how to finish.
class FootedPage : public QWidget {
    Q_OBJECT
public:
    // The object name of the action row, by which a screen's actions are known.
    static constexpr const char* footerName = "pageActions";

    FootedPage(QWidget* body, const QList<QWidget*>& actions, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* footer() const { return m_footer; }

private:
    QScrollArea* m_scroll;
    QWidget* m_footer;
};
