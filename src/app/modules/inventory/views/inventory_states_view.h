#pragma once

#include "platform/navigation/navigator.h"

#include "app/modules/inventory/controllers/inventory_states_controller.h"

#include <QWidget>

#include <memory>

class HKLayout;
class MoveDateField;
class QLineEdit;
class QPushButton;
class QTableView;
class SelectCustomer;
namespace nav {
class RowTableView;
template <class Row>
class RowTableModel;
} // namespace nav

// The stage-move screen: piece codes scanned (or picked with "+" on the Dispatch screen) into a
// table and moved together to the target stage; Dispatch and Return add a customer and the
// document's numbers. Shows the controller's state and forwards input; nothing more.
class InventoryStatesView : public QWidget, public nav::LeaveCheck {
    Q_OBJECT
public:
    std::optional<Question> unsavedWork() const override;
    explicit InventoryStatesView(StageMoveArgs args, QWidget* parent = nullptr);

    // Opens the screen as a page placed as asked.
    static void open(StageMoveArgs args, nav::Placement placement = nav::Placement::push);

    struct ShownRow {
        int position = 0;
        StockActionRowData row;
    };

    const std::shared_ptr<InventoryStatesController>& controller() const { return m_controller; }
    QLineEdit* scanner() const { return m_scanner; }
    nav::RowTableView* table() const { return m_table; }
    QPushButton* saveButton() const { return m_save; }
    QLineEdit* field(const QString& label) const;
    MoveDateField* dateField() const { return m_date; }

    SelectCustomer* customerField() const { return m_customer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows();
    void showHeader();

    std::shared_ptr<InventoryStatesController> m_controller;
    HKLayout* m_frame;
    QLineEdit* m_scanner;
    MoveDateField* m_date;
    SelectCustomer* m_customer = nullptr;
    QLineEdit* m_docNo = nullptr;
    QLineEdit* m_poNo = nullptr;
    QLineEdit* m_invoiceNo = nullptr;
    QLineEdit* m_vehicleNo = nullptr;
    QLineEdit* m_note;
    nav::RowTableModel<ShownRow>* m_rows;
    nav::RowTableView* m_table;
    QPushButton* m_close;
    QPushButton* m_save;
};
