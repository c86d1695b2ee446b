#pragma once

#include "app/domain/constants.h"

#include <QWidget>
#include <memory>

class DateRangeFields;
class QPushButton;
class QStackedWidget;
class ReportController;
namespace nav {
class RowTableView;
class RowTableModelBase;
} // namespace nav

// The challan register page, "Purchase Report" (inward) or "Sales Report" (outward). The client,
// the document number, each item and each batch are links to their own dialogs; a click
// elsewhere in a row opens its document.
class ReportView : public QWidget {
    Q_OBJECT
public:
    // The table's columns, by number.
    enum Column { date = 0, client, challanNo, poNo, billNo, items, quantity, batch };

    explicit ReportView(DocTypes docType, QWidget* parent = nullptr);
    std::shared_ptr<ReportController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }
    QPushButton* exportButton() const { return m_export; }
    DateRangeFields* rangeFields() const { return m_range; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    // Opens what the link at `line` of the cell in `column` of the document's row stands for.
    void openLink(const QString& docId, int column, int line) const;

    std::shared_ptr<ReportController> m_controller;
    nav::RowTableView* m_table;
    nav::RowTableModelBase* m_model;
    QStackedWidget* m_body;
    QPushButton* m_export;
    DateRangeFields* m_range;
};
