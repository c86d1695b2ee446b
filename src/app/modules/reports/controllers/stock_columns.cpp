/*
 * Keeps the chosen stage columns as a preference and rebuilds them against the company's current
 * sale stages. Only indices are stored, so everything else in an entry comes from the list passed
 * in at loading.
 */
#include "stock_columns.h"

#include "app/database/models/preference_db.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

// With company stages 2 and 4, a stored "[4,2,9]" gives 4 then 2, and 9 is dropped. A stored "[]"
// is valid and gives no columns, not the full list. A repeated index is kept twice.
QList<StageEntry> StockColumns::fromStored(const std::optional<QString>& stored,
                                           const QList<StageEntry>& companySaleStages)
{
    if (!stored)
        return companySaleStages;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return companySaleStages;
    QList<StageEntry> columns;
    for (const QJsonValue& value : document.array()) {
        // A value that is not an integer becomes -1 and is skipped like an unknown stage.
        const int index = value.toInt(-1);
        const auto match = std::find_if(companySaleStages.begin(), companySaleStages.end(),
                                        [index](const StageEntry& entry) { return enumIndex(entry.stage) == index; });
        if (match != companySaleStages.end())
            columns.append(*match);
    }
    return columns;
}

QCoro::Task<QList<StageEntry>> StockColumns::load(QList<StageEntry> companySaleStages)
{
    const std::optional<QString> stored = co_await PreferenceDB::instance().getString(Preferences::stockReportColumns);
    co_return fromStored(stored, companySaleStages);
}

QCoro::Task<void> StockColumns::store(QList<StageEntry> columns)
{
    QJsonArray indices;
    for (const StageEntry& column : columns)
        indices.append(enumIndex(column.stage));
    // As callers don't await this task, a failed write is logged here and goes no further.
    try {
        QCoro::Task<void> writing = PreferenceDB::instance().putString(
            Preferences::stockReportColumns, QString::fromUtf8(QJsonDocument(indices).toJson(QJsonDocument::Compact)));
        co_await std::move(writing);
    } catch (const std::exception& error) {
        qCWarning(lcReports).noquote() << "The stock report columns were not stored:" << error.what();
    }
}
