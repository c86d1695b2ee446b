#pragma once

#include "app/database/schema/image_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

// A live view of one product's live images (those `getImagesByProductId` gives).
//
// Subscribe by connecting to `images`, then call `start()`: it delivers the current list, and
// after every write to the image table made through ImageDB, whatever image or product it
// touched, it reads the list again and delivers it, also when it equals the last one. Lists
// arrive on the UI thread in the order of the writes. Cancel by destroying the object; a read
// still under way when it goes is dropped.
class ImageWatch : public QObject {
    Q_OBJECT
public:
    explicit ImageWatch(QString productId, QObject* parent = nullptr);

    const QString& productId() const { return m_productId; }
    // Delivers the current list and keeps following the table; a second call only reads again.
    void start();

Q_SIGNALS:
    void images(const QList<image_info>& images);

private:
    void refresh();

    QString m_productId;
    bool m_started = false;
};

// Product pictures: the bytes, the address of their server file and their sync state
// (download, 4, while the bytes are still to be fetched). No write here is announced to the
// database listeners; the open ImageWatch objects follow the table instead.
class ImageDB : public QObject {
    Q_OBJECT
public:
    static ImageDB& instance();

    // The product's live images, in the engine's order.
    QCoro::Task<QList<image_info>> getImagesByProductId(QString productId);
    // The live stream of `getImagesByProductId`; the caller owns it (see ImageWatch).
    std::unique_ptr<ImageWatch> watchImages(QString productId);
    // Every image of the product, any state.
    QCoro::Task<QList<image_info>> getAllImages(QString productId);
    QCoro::Task<QList<image_info>> getDownloadableImages();
    // Every state above none, pending downloads included.
    QCoro::Task<QList<image_info>> getUnSyncedImage();
    // Whether any image holds this address; false also when the read fails.
    QCoro::Task<bool> isImageExist(QString url);
    QCoro::Task<ActionTypes> _getImageAction(QString id);

    // Insert, or update the columns the image carries (no bytes or no address keeps the
    // stored ones). Gives the engine's last inserted row number.
    QCoro::Task<qint64> upsertImage(image_info image);
    QCoro::Task<int> setImageBlob(QString id, QByteArray bytes);
    QCoro::Task<int> setImageUrl(QString id, QString url);
    QCoro::Task<int> setImageAction(QString id, ActionTypes action);
    // By the image's own id only.
    QCoro::Task<int> deleteImageById(QString id);
    // A never-uploaded image is removed, any other gets state delete.
    QCoro::Task<int> markImageDeleted(QString id);

Q_SIGNALS:
    // A write to the image table has finished without error.
    void tableWritten();

private:
    ImageDB() = default;
    template <class T>
    QCoro::Task<T> written(QCoro::Task<T> write);
};
