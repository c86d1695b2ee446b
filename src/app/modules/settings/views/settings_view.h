#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QFrame;
class QGridLayout;
class QVBoxLayout;
class SettingsController;
class SettingsTile;

// The page of "/settings": the cards "General", "Users" (owner only) and "Preferences" with
// the tiles that open the managers. Two tiles a line above 600 logical pixels, one at or below.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);

    // The shown tiles, in page order.
    QList<SettingsTile*> tiles() const;
    SettingsTile* tile(const QString& title) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Card {
        QFrame* frame = nullptr;
        QGridLayout* grid = nullptr;
        QList<SettingsTile*> tiles;
        bool wholeWidth = false;
    };
    Card addCard(QVBoxLayout* column, const QString& heading, bool wholeWidth = false);
    SettingsTile* addTile(Card& card, const QString& icon, const QString& title, const QString& subtitle,
                          std::function<void()> run);
    // A tile that opens a dialog (the task ends once it is open or closed): one opening at a time.
    SettingsTile* addOpeningTile(Card& card, const QString& icon, const QString& title, const QString& subtitle,
                                 std::function<QCoro::Task<void>()> open);
    void arrange();
    void showPrinter();
    void _showPrinterDevices();

    std::shared_ptr<SettingsController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QList<Card> m_cards;
    SettingsTile* m_printer = nullptr;
    bool m_wide = true;
};
