#pragma once

#include "app/widgets/drawer_item.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

// An expandable drawer group. It starts as the user last left a group of its title, on any page;
// until the user opens or closes one, it starts expanded when one of its items names the current
// route.
class HKDrawerItems : public QWidget {
    Q_OBJECT
public:
    HKDrawerItems(const QString& title, const QString& icon, const QList<DrawerItem>& items, QWidget* parent = nullptr);

    void setItems(const QList<DrawerItem>& items);
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QPushButton* header() const { return m_header; }
    // Forgets what the user opened and closed: every group follows the route again.
    static void forgetChoices();

private:
    QPushButton* m_header;
    QWidget* m_children;
    QVBoxLayout* m_childLayout;
};
