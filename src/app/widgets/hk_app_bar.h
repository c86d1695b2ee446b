#pragma once

#include <QFrame>
#include <memory>

class AppBarController;
class QLabel;
class QToolButton;

// The page bar: the centred title, the sync button (a busy sign while a sync runs), sign-out,
// and over its top edge the message row.
class HKAppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int barHeight = 56;

    explicit HKAppBar(const QString& title, QWidget* parent = nullptr);
    // For a title that is known only once a lookup answers.
    void setTitle(const QString& title);

    // The toolkit's menu button, shown when the drawer slides out.
    QToolButton* menuButton() const { return m_menu; }
    QToolButton* syncButton() const { return m_sync; }
    QToolButton* logoutButton() const { return m_logout; }
    QWidget* busySign() const { return m_busy; }
    QWidget* messageRow() const { return m_row; }
    QString messageText() const;
    QToolButton* messageCloseButton() const { return m_rowClose; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSyncing(bool syncing);
    void showMessage();

    std::shared_ptr<AppBarController> m_controller;
    QToolButton* m_menu;
    QToolButton* m_sync;
    QWidget* m_busy;
    QToolButton* m_logout;
    QLabel* m_title;
    QWidget* m_row;
    QLabel* m_rowText;
    QToolButton* m_rowClose;
};
