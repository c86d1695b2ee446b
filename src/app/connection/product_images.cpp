#include "product_images.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/push_refusal.h"
#include "app/connection/sync_service.h"
#include "app/database/models/image_db.h"
#include "app/database/models/product_db.h"
#include "app/utils/utils.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonArray>
#include <QUrl>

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

QCoro::Task<void> upload(image_info image)
{
    const QList<pb::FilePart> files{pb::FilePart{imagesField, *image.imageBlob, image.id}};
    const QJsonObject noFields;
    auto& products = PocketBaseService::instance().pb().collection(productCollection);
    const pb::RecordModel updated = co_await products.update(image.productId, noFields, files);
    // The server keeps the names already in the field and adds the new file at its end.
    const QStringList names = updated.getListValue(imagesField);
    if (!names.isEmpty())
        co_await ImageDB::instance().setImageUrl(image.id, addressOf(updated, names.last()));
}

QCoro::Task<void> removeFile(image_info image)
{
    const QJsonObject body{{imagesField + QLatin1Char('-'), QJsonArray{fileNameOf(*image.imageUrl)}}};
    auto& products = PocketBaseService::instance().pb().collection(productCollection);
    co_await products.update(image.productId, body);
}

} // namespace

namespace ProductImages {

QCoro::Task<void> storeRecordImages(QJsonObject record)
{
    const pb::RecordModel product = pb::RecordModel::fromJson(record);
    const QStringList names = product.getListValue(imagesField);
    for (const QString& name : names) {
        const QString url = addressOf(product, name);
        if (url.isEmpty())
            continue;
        const bool known = co_await ImageDB::instance().isImageExist(url);
        if (known)
            continue;
        const image_info queued{Utils::generateRandomString(), std::nullopt, url, enumIndex(ActionTypes::download),
                                product.id};
        co_await ImageDB::instance().upsertImage(queued);
    }
    const QList<image_info> local = co_await ImageDB::instance().getAllImages(product.id);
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
