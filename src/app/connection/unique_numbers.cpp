#include "unique_numbers.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_filter.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/dispatch_pref.h"
#include "app/database/models/preference_db.h"
#include "app/database/schema/batch_specification_info.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_records/piece_code.h"
#include "app/domain/log_categories.h"
#include "app/domain/record_codes.h"
#include "platform/pocketbase/client_exception.h"
#include "platform/pocketbase/record_service.h"
#include "platform/sql/connection.h"

#include <QDebug>
#include <QJsonObject>
#include <QRegularExpression>

namespace UniqueNumbers {

const Numbered& batches()
{
    static const Numbered table{QStringLiteral("inventory_info"), QStringLiteral("batch_no"), QStringLiteral("Batch")};
    return table;
}

const Numbered& products()
{
    static const Numbered table{QStringLiteral("product_info"), QStringLiteral("code"), QStringLiteral("Product")};
    return table;
}

bool isTaken(std::exception_ptr error, const Numbered& table)
{
    try {
        std::rethrow_exception(error);
    } catch (const pb::ClientException& e) {
        const QJsonObject field = e.response().value(QStringLiteral("data")).toObject().value(table.column).toObject();
        return e.statusCode() == 400
            && field.value(QStringLiteral("code")).toString() == QLatin1String("validation_not_unique");
    } catch (...) {
        return false;
    }
}

namespace {

constexpr int maxAttempts = 200;

// A letter after the number (T-1 -> T-1A ... T-1Z, T-1AA ...): the piece code's last "-" still
// parts batch and piece, and the number stays readable as the one it came from.
QString withLetters(const QString& taken, int attempt)
{
    QString letters;
    for (int n = attempt; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return taken + letters;
}

// A product code counts on in its own series (S_002 -> S_003); a batch number takes letters.
QString candidate(const Numbered& table, const QString& taken, int attempt)
{
    if (table.table == products().table) {
        QString code = taken;
        for (int i = 0; i < attempt && !code.isEmpty(); ++i)
            code = RecordCodes::generateNextNumber(code);
        if (!code.isEmpty())
            return code;
    }
    return withLetters(taken, attempt);
}

QCoro::Task<bool> knownToServer(Numbered table, QString number)
{
    QCoro::Task<QList<pb::RecordModel>> listing =
        PocketBaseService::instance()
            .pb()
            .collection(table.table)
            .getFullList(SyncFilter::equals(table.column, number), QStringLiteral("id"));
    const QList<pb::RecordModel> found = co_await std::move(listing);
    co_return !found.isEmpty();
}

enum class Outcome { renumbered, numberKnownHere, rowChanged };

// The unsaved dispatch entry holds piece codes as text, each made of its batch's number: those of
// the batch renumbered from `taken` now name its new number, so that they still name its pieces
// rather than the other device's batch that holds `taken` now.
void renumberUnsavedDispatch(sql::Connection& c, const QString& taken, const QString& number)
{
    const std::optional<QString> text = PreferenceDB::getString(c, Preferences::unsavedDispatchBatch);
    std::optional<DispatchPref> entry = text ? DispatchPref::fromJsonString(*text) : std::nullopt;
    if (!entry)
        return;
    bool changed = false;
    for (QString& code : entry->batches) {
        const std::optional<PieceCode> piece = PieceCode::split(code);
        if (piece && piece->pieceNo && piece->batchNo == taken) {
            code = pieceCode(number, *piece->pieceNo);
            changed = true;
        }
    }
    if (changed)
        PreferenceDB::putString(c, Preferences::unsavedDispatchBatch, entry->toJsonString());
}

// The batch's selected specification values, in their order, compose its number: the letters
// that set the new number apart go after the last of them, so that they compose it still (and
// the batch maker, given them again, makes the number the batch holds). Values that do not make
// the old number, a number typed by hand, stay as they are. (A value of blanks alone was dropped
// when the batch was saved, so blanks are not compared.)
void renumberSpecifications(sql::Connection& c, const QString& batchId, const QString& taken, const QString& number)
{
    if (!number.startsWith(taken))
        return;
    const QList<batch_specification_info> rows = c.select<batch_specification_info>(
        QStringLiteral("inventory_id = ? AND selected = 1 AND action != ? ORDER BY \"order\", id"),
        {batchId, enumIndex(ActionTypes::delete_)});
    if (rows.isEmpty())
        return;
    QString composed;
    for (const batch_specification_info& row : rows)
        composed += row.value;
    const auto withoutBlanks = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    if (withoutBlanks(composed) != withoutBlanks(taken))
        return;
    const batch_specification_info& last = rows.last();
    const QString value = last.value + number.mid(taken.size());
    const sql::ColumnSpec* column = sql::tableInfo<batch_specification_info>().find(u"value");
    if (column && column->hasLengthCheck() && value.size() > column->maxLength) {
        qCWarning(lcSync).noquote() << "Batch specification value" << last.id << "of batch" << batchId
                                    << "is too long to take the number" << number << "and keeps" << last.value;
        return;
    }
    c.execute(QStringLiteral("UPDATE batch_specification_info SET value = ?, "
                             "action = CASE WHEN action = ? THEN ? ELSE action END WHERE id = ?"),
              {value, enumIndex(ActionTypes::none), enumIndex(ActionTypes::update), last.id});
}

// One step on the worker, so no write of this device comes between the look and the write.
QCoro::Task<Outcome> writeNumber(Numbered table, QString id, QString taken, QString number)
{
    return InventoryAppDatabase::instance().run([table, id, taken, number](sql::Connection& c) {
        const QString known =
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"%1\" WHERE \"%2\" = ?)").arg(table.table, table.column);
        if (c.queryValue(known, {number}).toBool())
            return Outcome::numberKnownHere;
        const QString change =
            QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"id\" = ? AND \"%2\" = ? AND \"action\" = ?")
                .arg(table.table, table.column);
        return c.transaction([&] {
            const int changed = c.execute(change, {number, id, taken, enumIndex(ActionTypes::create)});
            if (changed != 1)
                return Outcome::rowChanged;
            if (table.table == batches().table) {
                renumberUnsavedDispatch(c, taken, number);
                renumberSpecifications(c, id, taken, number);
            }
            return Outcome::renumbered;
        });
    });
}

QString renumberedMessage(const Numbered& table, const QString& taken, const QString& number)
{
    return QStringLiteral("%1 %2 was renumbered %3: another device had used its number first. "
                          "Print its labels again.")
        .arg(table.what, taken, number);
}

} // namespace

QCoro::Task<std::optional<QString>> renumber(Numbered table, QString id, QString taken)
{
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString number = candidate(table, taken, attempt);
        // Tasks are named before they are awaited: GCC 12 frees a temporary one twice.
        QCoro::Task<bool> asking = knownToServer(table, number);
        const bool onServer = co_await std::move(asking);
        if (onServer)
            continue;
        QCoro::Task<Outcome> writing = writeNumber(table, id, taken, number);
        const Outcome outcome = co_await std::move(writing);
        if (outcome == Outcome::numberKnownHere)
            continue;
        if (outcome == Outcome::rowChanged)
            co_return std::nullopt;
        qCInfo(lcSync).noquote() << table.table << id << "renumbered from" << taken << "to" << number;
        InventoryAppDatabase::instance().notifyListeners(table.table == batches().table ? ListenerTables::inventory_info
                                                                                        : ListenerTables::product_info,
                                                         id, ListenerEvents::upsert);
        Q_EMIT SyncService::instance().userMessage(renumberedMessage(table, taken, number));
        co_return number;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> yieldTo(Numbered table, QString number, QString arrivingId)
{
    QCoro::Task<std::optional<QString>> finding =
        InventoryAppDatabase::instance().run([table, number, arrivingId](sql::Connection& c) {
            const QString own =
                QStringLiteral("SELECT \"id\" FROM \"%1\" WHERE \"%2\" = ? AND \"id\" != ? AND \"action\" = ?")
                    .arg(table.table, table.column);
            const QVariant id = c.queryValue(own, {number, arrivingId, enumIndex(ActionTypes::create)});
            return id.isValid() && !id.isNull() ? std::optional<QString>(id.toString()) : std::nullopt;
        });
    const std::optional<QString> holder = co_await std::move(finding);
    if (!holder)
        co_return false;
    QCoro::Task<std::optional<QString>> renumbering = renumber(table, *holder, number);
    const std::optional<QString> renumbered = co_await std::move(renumbering);
    co_return renumbered.has_value();
}

} // namespace UniqueNumbers
