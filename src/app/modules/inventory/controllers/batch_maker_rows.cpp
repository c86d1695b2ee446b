/*
 * Builds and edits the rows in which a line's batch specifications are filled in. Loading merges
 * the line's stored values with the default schemas of its product type and keeps the schemas
 * without a row as offers. The edits then work on those two lists in memory, matching rows to
 * offers by schema id, and okay() turns the filled rows back into specifications. A schema that is
 * added or removed is handed back to the caller.
 */
#include "batch_maker_rows.h"

#include "app/database/models/batch_specificationschema_db.h"
#include "app/domain/extensions.h"
#include "app/utils/utils.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace {

QStringList optionsOf(const batch_specification_schema_info& schema)
{
    try {
        return BatchSpecsForm::optionsFromJson(schema.option);
    } catch (const std::invalid_argument&) {
        // A schema whose options cannot be read still takes a text; it offers no options.
        return {};
    }
}

// The row gets a fresh random id and starts without a text or a choice, so okay() leaves it out
// until one is filled in.
CustomBatchOption emptyRow(const batch_specification_schema_info& schema)
{
    return CustomBatchOption{Utils::generateRandomString(),
                             schema.id,
                             schema.name,
                             optionsOf(schema),
                             schema.type,
                             {},
                             std::nullopt,
                             true,
                             schema};
}

} // namespace

// Rows of other types stay in the list unseen, and okay() finds no value for them.
bool CustomBatchOption::isShown() const
{
    return type == enumIndex(BatchSpecType::string) || type == enumIndex(BatchSpecType::array);
}

// The order matters: stored rows come first, then defaults without a row, then offers, each step
// checking against the rows made before it. The line is taken by value, so it stays alive across
// the awaits.
QCoro::Task<BatchMakerRows> BatchMakerRows::load(DocProduct line)
{
    BatchMakerRows made(line.id, line.productType);
    BatchSpecificationschemaDB& schemas = BatchSpecificationschemaDB::instance();
    for (const batch_specification_info& row : std::as_const(line.batchSpecifications)) {
        const std::optional<batch_specification_schema_info> schema =
            co_await schemas.getBatchSpecificationSchema(row.schemaId);
        // A stored value whose schema is not found gets no row, so okay() will not give it back.
        if (!schema)
            continue;
        CustomBatchOption option = emptyRow(*schema);
        // The stored id replaces the random one, so okay() returns the specification under the id
        // it came with.
        option.id = row.id;
        // Both fields take the value, because the schema's type decides later which one okay()
        // reads.
        option.text = row.value;
        option.chosenValue = row.value;
        option.selected = row.selected;
        made.rows.append(option);
    }
    const int type = enumIndex(line.productType);
    for (const batch_specification_schema_info& schema :
         co_await schemas.getDefualtBatchSpecificationSchemaByProductType(type)) {
        if (!made.hasRowFor(schema.id))
            made.rows.append(emptyRow(schema));
    }
    for (const batch_specification_schema_info& schema : co_await schemas.getAllSchemaByProductType(type)) {
        if (!made.hasRowFor(schema.id))
            made.offered.append(schema);
    }
    co_return made;
}

bool BatchMakerRows::hasRowFor(const QString& schemaId) const
{
    return std::any_of(rows.cbegin(), rows.cend(), [&](const CustomBatchOption& r) { return r.schemaId == schemaId; });
}

// False means the schema already has a row and nothing changed. The schema stays among the offers
// either way.
bool BatchMakerRows::addRowFor(const batch_specification_schema_info& schema)
{
    if (hasRowFor(schema.id))
        return false;
    rows.append(emptyRow(schema));
    return true;
}

// Matches name or id regardless of case; an empty term matches every offer, including those that
// already have a row.
QList<batch_specification_schema_info> BatchMakerRows::offeredMatching(const QString& term) const
{
    const QString wanted = term.toLower();
    QList<batch_specification_schema_info> out;
    for (const batch_specification_schema_info& schema : offered) {
        if (schema.name.toLower().contains(wanted) || schema.id.toLower().contains(wanted))
            out.append(schema);
    }
    return out;
}

QString BatchMakerRows::entryText(const batch_specification_schema_info& schema)
{
    const QString kind = schema.type == enumIndex(BatchSpecType::string) ? QStringLiteral("Text")
        : schema.type == enumIndex(BatchSpecType::array)                 ? QStringLiteral("Options")
                                                                         : QStringLiteral("None");
    return schema.name + QLatin1Char('(') + kind + QLatin1Char(')');
}

batch_specification_schema_info BatchMakerRows::addNewSchema(const BatchSpecsPrefWithProductType& described)
{
    const batch_specification_schema_info schema{described.schema.id,
                                                 described.schema.name,
                                                 BatchSpecsForm::optionsToJson(described.schema.options),
                                                 described.schema.type,
                                                 enumIndex(ActionTypes::create),
                                                 enumIndex(described.productType),
                                                 false};
    // The schema goes into both lists, so removing its row later finds the offer and does not add
    // a second one.
    rows.append(emptyRow(schema));
    offered.append(schema);
    return schema;
}

// The index must be valid. A default schema that got its row in load() was never offered, so the
// copy kept in the row is what puts it among the offers.
batch_specification_schema_info BatchMakerRows::removeRow(qsizetype index)
{
    const CustomBatchOption removed = rows.takeAt(index);
    const bool isOffered = std::any_of(offered.cbegin(), offered.cend(), [&](const batch_specification_schema_info& s) {
        return s.id == removed.schemaId;
    });
    if (!isOffered)
        offered.prepend(removed.schema);
    return removed.schema;
}

// Both positions count shown rows only, and one out of range changes nothing. With A, a hidden
// row, B and C, moving 0 to 1 becomes a move from 0 to 2 in the full list and gives hidden, B, A,
// C.
void BatchMakerRows::moveShownRow(qsizetype from, qsizetype to)
{
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].isShown())
            shown.append(i);
    if (from < 0 || from >= shown.size() || to < 0 || to >= shown.size())
        return;
    // Moving down lands behind the target row, moving up in front of it: the hidden rows keep
    // their places between the others.
    rows.move(shown[from], shown[to]);
}

QList<batch_specification_info> BatchMakerRows::okay() const
{
    QList<batch_specification_info> out;
    int position = 0;
    for (const CustomBatchOption& row : rows) {
        std::optional<QString> value;
        if (row.type == enumIndex(BatchSpecType::array) && row.chosenValue)
            value = *row.chosenValue;
        else if (row.type == enumIndex(BatchSpecType::string) && !row.text.isEmpty())
            value = row.text.trimmed();
        if (!value)
            continue;
        // The position is taken before the empty check, so a blank text still uses one up: the
        // texts "", two spaces and "red" give a single specification with order 1.
        const int order = position++;
        if (value->isEmpty())
            continue;
        out.append(batch_specification_info{row.id, *value, enumIndex(ActionTypes::create), row.selected, order,
                                            m_inventoryId, row.schemaId});
    }
    return out;
}
