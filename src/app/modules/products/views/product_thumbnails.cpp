/*
 * Keeps a bounded cache of decoded product images, each fed by its own database watch. A lookup
 * answers at once with what the entry holds, so a new product reads as waiting; when its watch
 * reports, the first image is decoded, scaled, stored and announced, and the next lookup returns
 * it. Lookups also set the order in which entries are dropped.
 */
#include "product_thumbnails.h"

#include "app/database/models/image_db.h"

#include <QImage>

struct ProductThumbnails::Entry {
    Thumbnail thumbnail;
    std::unique_ptr<ImageWatch> watch;
    QByteArray shownBytes; // what `thumbnail` was decoded from
};

ProductThumbnails::ProductThumbnails(QObject* parent) : QObject(parent)
{
}

ProductThumbnails::~ProductThumbnails() = default;

ProductThumbnails::Thumbnail ProductThumbnails::thumbnail(const QString& productId)
{
    if (const auto found = m_entries.constFind(productId); found != m_entries.cend()) {
        touch(productId);
        return found.value()->thumbnail;
    }
    auto entry = std::make_shared<Entry>();
    entry->watch = ImageDB::instance().watchImages(productId);
    // The entry owns the watch, and the watch's connection owns this lambda. A strong pointer here
    // would close that circle and keep a dropped entry watching.
    const std::weak_ptr<Entry> weak = entry;
    connect(entry->watch.get(), &ImageWatch::images, this, [this, weak, productId](const QList<image_info>& images) {
        const auto alive = weak.lock();
        if (!alive)
            return;
        Thumbnail next;
        QByteArray bytes;
        if (images.isEmpty()) {
            next.state = State::none;
        } else if (!images.first().imageBlob || images.first().imageBlob->isEmpty()) {
            next.state = State::empty;
        } else {
            bytes = *images.first().imageBlob;
            if (bytes == alive->shownBytes && alive->thumbnail.state == State::shown)
                return; // an unrelated write; nothing to decode again
            const QImage decoded = QImage::fromData(bytes);
            if (decoded.isNull()) {
                next.state = State::empty;
            } else {
                next.state = State::shown;
                next.pixmap =
                    QPixmap::fromImage(decoded.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
        // A repeated none or empty is not announced, which saves a repaint.
        if (next.state != State::shown && next.state == alive->thumbnail.state)
            return;
        alive->thumbnail = next;
        alive->shownBytes = bytes;
        Q_EMIT changed(productId);
    });
    m_entries.insert(productId, entry);
    touch(productId);
    // Started only once the slot is connected, so no report can be missed.
    entry->watch->start();
    return entry->thumbnail;
}

void ProductThumbnails::touch(const QString& productId)
{
    m_recent.removeOne(productId);
    m_recent.append(productId);
    // The 121st product pushes out the one asked for longest ago. The id just appended stands last
    // and stays.
    while (m_recent.size() > kept)
        m_entries.remove(m_recent.takeFirst());
}
