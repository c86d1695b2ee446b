/*
 * Stores product images and keeps watches up to date. Each write emits tableWritten once the
 * database has finished, and a started ImageWatch answers by reading its product's live images
 * again and emitting the list. The signal does not say which product changed, so a write for one
 * product makes the watches of other products reread as well. Read failures in a watch are logged
 * and that delivery is skipped.
 */
#include "image_db.h"

#include "app/database/models/table_access.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace {

using Images = TableAccess<image_info>;
const QString ofProduct = QStringLiteral("\"product_id\" = ?");

// Reads the list and hands it to the watch, unless it was cancelled meanwhile.
QCoro::Task<void> deliver(QPointer<ImageWatch> watch, QString productId)
{
    // The task is not awaited by refresh, so an exception leaving this coroutine would reach no
    // one; it is logged here instead.
    try {
        const QList<image_info> images = co_await ImageDB::instance().getImagesByProductId(productId);
        // The watch can be destroyed while the read is under way. The QPointer is then null, and
        // the result is dropped.
        if (watch)
            Q_EMIT watch->images(images);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The images of" << productId << "could not be read:" << error.what();
    }
}

} // namespace

ImageWatch::ImageWatch(QString productId, QObject* parent) : QObject(parent), m_productId(std::move(productId))
{
}

void ImageWatch::start()
{
    // Connects once only. A second connection would make each write trigger two reads, while a
    // repeated start still delivers a fresh list.
    if (!m_started) {
        m_started = true;
        connect(&ImageDB::instance(), &ImageDB::tableWritten, this, &ImageWatch::refresh);
    }
    refresh();
}

void ImageWatch::refresh()
{
    // The task is dropped on purpose: the coroutine has already started and finishes by itself,
    // keeping its own copy of the product id.
    deliver(QPointer<ImageWatch>(this), m_productId);
}

ImageDB& ImageDB::instance()
{
    static ImageDB object;
    return object;
}

template <class T>
QCoro::Task<T> ImageDB::written(QCoro::Task<T> write)
{
    // The signal follows the await, so watches reread after the write is done, and a write that
    // throws emits nothing. The result is not examined, so an update that matched no row still
    // causes a refresh.
    T result = co_await std::move(write);
    Q_EMIT tableWritten();
    co_return result;
}

QCoro::Task<QList<image_info>> ImageDB::getImagesByProductId(QString productId)
{
    return Images::rows(ofProduct + QLatin1String(" AND ") + SyncState::live, {productId});
}

std::unique_ptr<ImageWatch> ImageDB::watchImages(QString productId)
{
    // The watch has no parent and belongs to the caller. It delivers nothing until start() is
    // called, and destroying it ends the deliveries.
    return std::make_unique<ImageWatch>(std::move(productId));
}

QCoro::Task<QList<image_info>> ImageDB::getAllImages(QString productId)
{
    return Images::rows(ofProduct, {productId});
}

QCoro::Task<QList<image_info>> ImageDB::getDownloadableImages()
{
    return Images::rows(QStringLiteral("\"action\" = ?"), {enumIndex(ActionTypes::download)});
}

QCoro::Task<QList<image_info>> ImageDB::getUnSyncedImage()
{
    return Images::pending();
}

QCoro::Task<bool> ImageDB::isImageExist(QString url)
{
    const QString clause = QStringLiteral("\"image_url\" = ?");
    const QVariantList binds{url};
    // A failed read is answered with false, so a caller cannot tell it from an image that is not
    // stored except by the log.
    try {
        co_return co_await Images::exists(clause, binds);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "Whether the image" << url << "is stored could not be read:" << error.what();
    }
    co_return false;
}

QCoro::Task<ActionTypes> ImageDB::_getImageAction(QString id)
{
    return Images::action(id);
}

QCoro::Task<qint64> ImageDB::upsertImage(image_info image)
{
    return written(Images::upsert(image));
}

QCoro::Task<int> ImageDB::setImageBlob(QString id, QByteArray bytes)
{
    // Only the blob column is set here; the address and the state have their own setters. Each of
    // those calls emits its own signal, so setting all three refreshes the watches three times.
    return written(
        Images::update(ImageInfoCompanion().set(&image_info::imageBlob, bytes), QStringLiteral("\"id\" = ?"), {id}));
}

QCoro::Task<int> ImageDB::setImageUrl(QString id, QString url)
{
    return written(
        Images::update(ImageInfoCompanion().set(&image_info::imageUrl, url), QStringLiteral("\"id\" = ?"), {id}));
}

QCoro::Task<int> ImageDB::setImageAction(QString id, ActionTypes action)
{
    return written(Images::setAction(id, action));
}

QCoro::Task<int> ImageDB::deleteImageById(QString id)
{
    return written(Images::removeById(id));
}

QCoro::Task<int> ImageDB::markImageDeleted(QString id)
{
    const auto changed = co_await Images::markDeleted(id);
    // Emitted here and not through `written`, because the awaited result is a record of the change
    // from which only the count is returned. The order is the same: write, signal, return.
    Q_EMIT tableWritten();
    co_return changed.count;
}
