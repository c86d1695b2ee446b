#pragma once

#include "platform/navigation/navigator.h"

#include "app/modules/inventory/controllers/batch_update_controller.h"

#include <QWidget>

#include <memory>

class MoveDateField;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace nav {
class RowTableView;
template <class Row>
class RowTableModel;
} // namespace nav

// The batch update screen: pieces listed one by one ("One") or a batch at a time ("All"), each
// given its new stage in its "New Status" drop-down or all at once with "Move all to", moved by
// "Update". The table shows 100 rows a page.
class InventoryBatchUpdate : public QWidget, public nav::LeaveCheck {
    Q_OBJECT
public:
    std::optional<Question> unsavedWork() const override;
    static constexpr int pageRows = 100;

    explicit InventoryBatchUpdate(BatchUpdateArgs args, QWidget* parent = nullptr);

    static void open(BatchUpdateArgs args, nav::Placement placement = nav::Placement::push);

    struct ShownRow {
        int position = 0;
        StockActionRowData row;
    };

    const std::shared_ptr<BatchUpdateController>& controller() const { return m_controller; }
    QLineEdit* scanner() const { return m_scanner; }
    nav::RowTableView* table() const { return m_table; }
    // The "New Status" drop-down of the shown row, or null.
    QComboBox* newStatus(int shownRow) const;
    QComboBox* moveAll() const { return m_moveAll; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* modeButton(int mode) const;
    int page() const { return m_page; }
    void showPage(int page);

private:
    void showRows();
    void showOptions();

    std::shared_ptr<BatchUpdateController> m_controller;
    QButtonGroup* m_modes;
    QLineEdit* m_scanner;
    MoveDateField* m_date;
    QComboBox* m_moveAll;
    QStackedWidget* m_body;
    nav::RowTableModel<ShownRow>* m_rows;
    nav::RowTableView* m_table;
    QLabel* m_pageText;
    QPushButton* m_previous;
    QPushButton* m_next;
    QLineEdit* m_note;
    QPushButton* m_update;
    int m_page = 0;
};
