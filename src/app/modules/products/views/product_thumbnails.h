#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>

#include <memory>

class ImageWatch;

// The register's thumbnails: the first live image of each product asked for, followed through
// the image table's writes. A product is watched from the first time its row is drawn; only the
// most recently drawn ones stay watched, so a long list costs no more than a screenful.
class ProductThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int side = 50;
    static constexpr int kept = 120;

    enum class State {
        waiting, // no answer yet
        none, // the product has no live image
        empty, // its first image holds no bytes (yet)
        shown, // `pixmap` holds it, scaled to fit 50 by 50
    };
    struct Thumbnail {
        State state = State::waiting;
        QPixmap pixmap;
    };

    explicit ProductThumbnails(QObject* parent = nullptr);
    ~ProductThumbnails() override;

    // What to draw for the product now; the first ask starts watching it.
    Thumbnail thumbnail(const QString& productId);

Q_SIGNALS:
    // A product's thumbnail changed.
    void changed(const QString& productId);

private:
    struct Entry;
    void touch(const QString& productId);

    QHash<QString, std::shared_ptr<Entry>> m_entries;
    QList<QString> m_recent; // least recently drawn first
};
