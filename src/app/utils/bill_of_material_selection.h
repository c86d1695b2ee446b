#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the "Bill of Material" dialog shows and decides, without the dialog: per bill-of-material
// line of a product the required quantity and the chosen material batches, and what closing it
// hands back. Made per opening.
class BillOfMaterialSelection {
public:
    BillOfMaterialSelection(product_info product, QDateTime date, double pieces, QList<BillOfMaterialItemForUI> lines);
    // With the product's lines and their candidate batches for `date`.
    static QCoro::Task<BillOfMaterialSelection> load(product_info product, QDateTime date, double pieces);

    static inline const QString title = QStringLiteral("Bill of Material");
    static inline const QStringList columns{QStringLiteral("Product Name"), QStringLiteral("Required Qty"),
                                            QStringLiteral("Select Batch")};
    QString productNameText() const;
    QString productCodeText() const;
    QString packageQtyText() const;

    const QList<BillOfMaterialItemForUI>& lines() const { return m_lines; }
    // The quantity per piece times the pieces, to two decimals in its shortest form, and the
    // line unit's name: "3.0 Kilogram".
    QString requiredQtyText(qsizetype line) const;
    // The same amount in the default unit of the component, for the batch picker.
    double requiredInDefaultUnit(qsizetype line) const;

    // The picker's new choice for a line, in the order the batches were ticked.
    void setSelection(qsizetype line, const QList<BomBatchItem>& chosen);

    // "Cancel": every line's choice is dropped and the dialog closes.
    void cancel();
    // "Save": the message to show when a line has no batch yet (the dialog stays open), else none
    // and the dialog closes.
    std::optional<QString> save();
    bool isClosed() const { return m_closed; }

    // What the dialog hands back once closed: none when a line has no batch, else the lines.
    std::optional<QList<BillOfMaterialItemForUI>> result() const;

private:
    double required(qsizetype line) const;

    product_info m_product;
    QDateTime m_date;
    double m_pieces;
    QList<BillOfMaterialItemForUI> m_lines;
    bool m_closed = false;
};
