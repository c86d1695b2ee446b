/*
 * Builds rows for the report tests and puts them straight into an EncryptedStore. Free functions
 * make single products and statuses, while a Seed gathers rows in lists and stores nothing until
 * write is called. Ids are derived from short names through rid, so a batch can name its document
 * before or after that document is added. Two file helpers give exports a folder inside the
 * store's own folder and read the result back.
 */
#pragma once

#include "app/database/schema/client_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "fixtures/encrypted_store.h"

#include <QDir>
#include <QFile>

// Products, documents, batches and status rows put straight into the store, as saves and syncs
// leave them, for the reports to read.
namespace StockRecords {

// Lower-cases the name, then pads it with zeros or cuts it to 15 characters: S_001 becomes
// s_0010000000000. Names that differ only in trailing zeros, such as d1 and d10, end up with the
// same id.
inline QString rid(const QString& name)
{
    return name.toLower().leftJustified(15, QLatin1Char('0'), true);
}

inline QDateTime at(int year, int month, int day, int hour = 10, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The id comes from the code, not the name, so products need different codes to get different ids.
inline product_info product(const QString& name, const QString& code, ProductType type, int baseUnit,
                            int pkgMultiplier = 1)
{
    product_info p;
    p.id = rid(code);
    p.name = name;
    p.code = code;
    p.enabled = true;
    p.type = enumIndex(type);
    p.baseUnit = baseUnit;
    p.pkgMultiplier = pkgMultiplier;
    p.productDate = at(2024, 1, 1);
    return p;
}

// id is a short name and is padded here, but batchId is stored as given, so pass the full id that
// Seed::batch or rid returns. Entry i of stages and of measures describes the same piece.
inline inventory_status_info status(const QString& id, const QString& batchId, const QDateTime& date,
                                    const QList<Stages>& stages, const QList<double>& measures,
                                    ActionTypes action = ActionTypes::none)
{
    inventory_status_info s;
    s.id = rid(id);
    s.inventoryId = batchId;
    s.date = date;
    s.statesMap = PieceArrays::statesMapToJson(stages);
    s.unitValue = PieceArrays::unitValueToJson(measures);
    s.action = enumIndex(action);
    s.parentStatusId = s.id;
    return s;
}

// Writes the rows in one go on the worker.
struct Seed {
    QList<product_info> products;
    QList<client_info> clients;
    QList<inventory_doc_info> documents;
    QList<inventory_info> batches;
    QList<inventory_status_info> statuses;

    void write(EncryptedStore& store) const
    {
        store.run([this](sql::Connection& c) {
            for (const auto& r : products)
                c.insert(r);
            for (const auto& r : clients)
                c.insert(r);
            for (const auto& r : documents)
                c.insert(r);
            for (const auto& r : batches)
                c.insert(r);
            for (const auto& r : statuses)
                c.insert(r);
        });
    }

    // A document of the type with one batch per (batch name, product) pair.
    inventory_doc_info& document(const QString& id, DocTypes type, const QString& dcNo, const QDateTime& date,
                                 std::optional<QString> clientId = std::nullopt)
    {
        inventory_doc_info d;
        d.id = rid(id);
        d.type = enumIndex(type);
        d.dcNo = dcNo;
        d.inventoryDate = date;
        d.clientId = clientId;
        documents.append(d);
        // The reference points into the list, so use it before the next document is appended.
        return documents.last();
    }

    QString batch(const QString& batchNo, const product_info& of, const QString& documentId)
    {
        inventory_info b;
        b.id = rid(batchNo);
        b.batchNo = batchNo;
        b.productId = of.id;
        b.inventoryDocId = rid(documentId);
        batches.append(b);
        return b.id;
    }
};

// Points the downloads folder into the test's own folder, as the desktop's user folders do.
inline QString useDownloads(const EncryptedStore& store)
{
    const QString folder = store.folder().path() + QStringLiteral("/Downloads");
    QDir().mkpath(folder);
    QDir().mkpath(store.folder().path() + QStringLiteral("/config"));
    // On Linux, Qt looks up the downloads location in user-dirs.dirs under the config location, so
    // this entry counts only while that location is the config folder made above.
    QFile dirs(store.folder().path() + QStringLiteral("/config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOWNLOAD_DIR=\"" + folder.toUtf8() + "\"\n");
    return folder;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker lets a comparison tell a file that was never written from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace StockRecords
