#pragma once

#include "platform/state/one_run.h"

#include <QFrame>
#include <memory>

class HKDrawerItems;
class NavDrawerController;
class QLabel;
class QPushButton;

// The main menu: a dark header with the company's logo and name and the signed-in user, then
// the entries, shown or hidden by the user's rights.
class HKNavigationDrawer : public QFrame {
    Q_OBJECT
public:
    explicit HKNavigationDrawer(QWidget* parent = nullptr);

    NavDrawerController& controller() const { return *m_controller; }
    // The titles of the entries and groups a user can see, in order; group items under their group.
    QStringList visibleEntries() const;
    QLabel* companyLabel() const { return m_company; }
    QLabel* userLabel() const { return m_user; }
    QLabel* emailLabel() const { return m_email; }
    QLabel* logoLabel() const { return m_logo; }

Q_SIGNALS:
    // An entry that leaves the drawer was chosen: a slide-out drawer closes.
    void entryChosen();

private:
    QPushButton* topEntry(const QString& title, const QString& icon, std::function<void()> onTap);
    void showHeader();

    std::shared_ptr<NavDrawerController> m_controller;
    QLabel* m_logo;
    QLabel* m_company;
    QLabel* m_user;
    QLabel* m_email;
    HKDrawerItems* m_sale = nullptr;
    HKDrawerItems* m_purchase = nullptr;
    // One entry's check at a time: a second tap while the company's stages are read opens nothing.
    rx::OneRun m_checking;
};
