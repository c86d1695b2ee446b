#pragma once

#include "app/database/schema/batch_specification_info.h"
#include "app/database/schema/batch_specification_schema_info.h"
#include "app/domain/batch_specs_pref.h"
#include "app/utils/inventory_records/document_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the batch maker: a schema, the value typed or chosen for it, and whether that value
// is part of the batch number.
struct CustomBatchOption {
    QString id; // of the batch_specification_info row it becomes
    QString schemaId;
    QString name;
    QStringList options;
    int type = 0; // BatchSpecType index
    QString text; // typed text (string rows)
    std::optional<QString> chosenValue; // chosen option (array rows)
    bool selected = true;
    batch_specification_schema_info schema;

    bool isShown() const;
};

// What the "Batch Specifications" dialog holds for one product line, without the dialog: its
// rows and the schemas offered for further rows.
class BatchMakerRows {
public:
    static inline const QString alreadyAdded = QStringLiteral("Already added");

    BatchMakerRows(QString inventoryId, ProductType productType)
        : m_inventoryId(std::move(inventoryId)), m_productType(productType)
    {
    }

    // The line's rows (those whose schema is gone left out), then a row per default schema of the
    // product type the line lacks; offered: the type's schemas without a row.
    static QCoro::Task<BatchMakerRows> load(DocProduct line);

    QList<CustomBatchOption> rows;
    QList<batch_specification_schema_info> offered;

    ProductType productType() const { return m_productType; }
    bool hasRowFor(const QString& schemaId) const;
    // A new, ticked, empty row for the schema; false (nothing added) when it has one.
    bool addRowFor(const batch_specification_schema_info& schema);
    // The offered schemas whose name or id contains the lower-cased term.
    QList<batch_specification_schema_info> offeredMatching(const QString& term) const;
    // "Colour(Options)"
    static QString entryText(const batch_specification_schema_info& schema);
    // A schema the add dialog described, as this dialog's own (no default), offered and with a row.
    batch_specification_schema_info addNewSchema(const BatchSpecsPrefWithProductType& described);
    // Takes the row out and offers its schema again at the top; gives the schema.
    batch_specification_schema_info removeRow(qsizetype index);
    // A drop in the view: `from` and `to` count the shown rows only (rows of type none are
    // hidden), and the row shown at `from` takes the place of the one shown at `to`.
    void moveShownRow(qsizetype from, qsizetype to);

    // "Okay": the rows in their order as batch specification rows of the line; a row's place
    // counts even when its value turns out empty, and empty values are left out.
    QList<batch_specification_info> okay() const;

private:
    QString m_inventoryId;
    ProductType m_productType;
};
