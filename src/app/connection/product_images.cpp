#include "product_images.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/push_refusal.h"
#include "app/connection/sync_filter.h"
#include "app/connection/sync_service.h"
#include "app/connection/synced_table.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/image_db.h"
#include "app/database/models/product_db.h"
#include "app/utils/utils.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

const QString& productCollection = sql::collectionOf<product_info>();
const QString imagesField = QStringLiteral("images");

// The file's name on the server: the decoded last segment of its address.
QString fileNameOf(const QString& url)
{
    return QUrl(url).fileName();
}

QString addressOf(const pb::RecordModel& record, const QString& fileName)
{
    return PocketBaseService::instance().pb().fileUrl(record, fileName).toString();
}

// A file is uploaded under its image's id, and the server names it "<id>_<suffix>[.ext]": a
// repeated upload (the answer to the first one lost) or a pull before the address came back
// recognises the file as that image's.
bool isFileOf(const QString& fileName, const QString& imageId)
{
    return fileName.startsWith(imageId + QLatin1Char('_'));
}

QStringList filesOf(const QStringList& names, const QString& imageId)
{
    QStringList files;
    for (const QString& name : names)
        if (isFileOf(name, imageId))
            files << name;
    return files;
}

// A picture's upload or removal changes the product's server record, and so its `updated`.
// While the record holds what the product row here holds, that copy is this device's own and is
// noted as seen: a change of the product made here before the next pull (an edit, a deletion)
// is then not taken for a colleague's newer copy and dropped.
QCoro::Task<void> noteOwnCopy(pb::RecordModel record)
{
    QCoro::Task<std::optional<product_info>> reading =
        InventoryAppDatabase::instance().run([id = record.id](sql::Connection& c) {
            return c.selectSingleOrNull<product_info>(QStringLiteral("\"id\" = ?"), {id});
        });
    const std::optional<product_info> here = co_await std::move(reading);
    if (!here)
        co_return;
    QString server;
    try {
        server = SyncLoops::copyOf(ServerRecord::fromRecord<product_info>(record.toJson()));
    } catch (const std::exception&) {
        co_return; // a record that does not read is no copy of ours
    }
    if (server.isEmpty() || server != SyncLoops::copyOf(*here))
        co_return;
    QCoro::Task<void> noting = SyncLoops::noteAnswer(productCollection, record.id, record.updated);
    co_await std::move(noting);
}

// The image's file on `record`: the first of its files, the copies that repeated sends of one
// upload left (the network layer sends a request again when the connection drops before the
// answer) removed from the record. None when the record holds no file of it.
QCoro::Task<std::optional<QString>> keepOneFile(pb::RecordModel record, QString imageId)
{
    const QStringList files = filesOf(record.getListValue(imagesField), imageId);
    if (files.isEmpty())
        co_return std::nullopt;
    if (files.size() > 1) {
        const QJsonObject body{{imagesField + QLatin1Char('-'), QJsonArray::fromStringList(files.mid(1))}};
        QCoro::Task<pb::RecordModel> removing =
            PocketBaseService::instance().pb().collection(productCollection).update(record.id, body);
        const pb::RecordModel answer = co_await std::move(removing);
        QCoro::Task<void> noting = noteOwnCopy(answer);
        co_await std::move(noting);
    }
    co_return files.first();
}

QCoro::Task<void> upload(image_info image)
{
    auto& products = PocketBaseService::instance().pb().collection(productCollection);
    // An earlier upload may have reached the server though its answer did not reach us.
    // (Tasks are named before they are awaited: GCC 12 frees a temporary one twice.)
    QCoro::Task<QList<pb::RecordModel>> listing =
        products.getFullList(SyncFilter::equals(QStringLiteral("id"), image.productId));
    const QList<pb::RecordModel> found = co_await std::move(listing);
    std::optional<QString> stored;
    pb::RecordModel record;
    if (!found.isEmpty()) {
        record = found.first();
        QCoro::Task<std::optional<QString>> keeping = keepOneFile(record, image.id);
        stored = co_await std::move(keeping);
    }
    if (!stored) {
        const QList<pb::FilePart> files{pb::FilePart{imagesField, *image.imageBlob, image.id}};
        const QJsonObject noFields;
        QCoro::Task<pb::RecordModel> uploading = products.update(image.productId, noFields, files);
        record = co_await std::move(uploading);
        QCoro::Task<void> noting = noteOwnCopy(record);
        co_await std::move(noting);
        QCoro::Task<std::optional<QString>> keeping = keepOneFile(record, image.id);
        stored = co_await std::move(keeping);
    }
    if (stored) {
        QCoro::Task<int> storing = ImageDB::instance().setImageUrl(image.id, addressOf(record, *stored));
        co_await std::move(storing);
    }
}

QCoro::Task<void> removeFile(image_info image)
{
    const QJsonObject body{{imagesField + QLatin1Char('-'), QJsonArray{fileNameOf(*image.imageUrl)}}};
    auto& products = PocketBaseService::instance().pb().collection(productCollection);
    QCoro::Task<pb::RecordModel> removing = products.update(image.productId, body);
    const pb::RecordModel answer = co_await std::move(removing);
    QCoro::Task<void> noting = noteOwnCopy(answer);
    co_await std::move(noting);
}

} // namespace

namespace ProductImages {

QCoro::Task<void> storeRecordImages(QJsonObject record)
{
    const pb::RecordModel product = pb::RecordModel::fromJson(record);
    const QStringList names = product.getListValue(imagesField);
    QList<image_info> local = co_await ImageDB::instance().getAllImages(product.id);
    for (const QString& name : names) {
        const QString url = addressOf(product, name);
        if (url.isEmpty())
            continue;
        const bool known = co_await ImageDB::instance().isImageExist(url);
        if (known)
            continue;
        // A file of this device's own upload whose answer was lost: the image takes its address
        // (a second copy of it is left for the push to remove).
        const auto own =
            std::find_if(local.begin(), local.end(), [&](const image_info& image) { return isFileOf(name, image.id); });
        if (own != local.end()) {
            if (!own->imageUrl || own->imageUrl->isEmpty()) {
                QCoro::Task<int> storing = ImageDB::instance().setImageUrl(own->id, url);
                co_await std::move(storing);
                own->imageUrl = url;
            }
            continue;
        }
        const image_info queued{Utils::generateRandomString(), std::nullopt, url, enumIndex(ActionTypes::download),
                                product.id};
        co_await ImageDB::instance().upsertImage(queued);
    }
    local = co_await ImageDB::instance().getAllImages(product.id);
    for (const image_info& image : local) {
        if (!image.imageUrl || image.imageUrl->isEmpty())
            continue;
        if (!names.contains(fileNameOf(*image.imageUrl)))
            co_await ImageDB::instance().deleteImageById(image.id);
    }
}

QCoro::Task<void> download()
{
    const QList<image_info> waiting = co_await ImageDB::instance().getDownloadableImages();
    for (const image_info& image : waiting) {
        if (!image.imageUrl || image.imageUrl->isEmpty())
            continue;
        const QUrl url(*image.imageUrl);
        const std::optional<QByteArray> bytes = co_await SyncService::_getImageBytesFromUrl(url);
        if (!bytes)
            continue;
        co_await ImageDB::instance().setImageBlob(image.id, *bytes);
        co_await ImageDB::instance().setImageAction(image.id, ActionTypes::none);
    }
}

QCoro::Task<void> push()
{
    const QList<image_info> pending = co_await ImageDB::instance().getUnSyncedImage();
    PushRefusals refusals(QStringLiteral("image_info"));
    for (const image_info& image : pending) {
        // What the server is asked: the picture's state and product (its bytes never change),
        // and whether the product is on the server yet: a picture refused while its product
        // was not goes again once it is.
        const ActionTypes productState = co_await ProductDB::instance()._getProductAction(image.productId);
        const QJsonObject asked{{QStringLiteral("id"), image.id},
                                {QStringLiteral("action"), image.action},
                                {QStringLiteral("product"), image.productId},
                                {QStringLiteral("productAction"), enumIndex(productState)}};
        if (refusals.passOver(image.id, asked))
            continue;
        std::exception_ptr failure;
        try {
            const ActionTypes state = enumFromIndex<ActionTypes>(image.action);
            if (state == ActionTypes::create) {
                if (image.imageBlob && !image.imageBlob->isEmpty())
                    co_await upload(image);
                co_await ImageDB::instance().setImageAction(image.id, ActionTypes::none);
            } else if (state == ActionTypes::delete_) {
                if (image.imageUrl && !image.imageUrl->isEmpty())
                    co_await removeFile(image);
                co_await ImageDB::instance().deleteImageById(image.id);
            }
            refusals.sent(image.id);
        } catch (const pb::UnexpectedAnswer&) {
            throw; // not the server answering: the pushes stop and the caller reports it
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // Any failure but a refusal for good is dropped on purpose: the image keeps its state
        // and the next push tries again.
        if (failure)
            refusals.note(image.id, asked, failure);
    }
    refusals.tell();
}

} // namespace ProductImages
