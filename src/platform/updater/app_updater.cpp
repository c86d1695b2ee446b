/*
 * Downloads an appcast feed, picks the newest item above the running version and tells the user
 * where to get it. The background check awaits checkForUpdateInformation, which passes the reply
 * through parseAppcast and newestNewerThan, with compareVersions deciding the order. A feed
 * address must be set before a check, or the check throws. Failures travel as exceptions through
 * the returned tasks, while a feed with nothing newer gives an empty result and no message.
 */
#include "app_updater.h"

#include "platform/navigation/navigator.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace updater {

namespace {

const QString sparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// The sparkle attribute by namespace, or by its prefixed name when the feed forgot the namespace.
QString sparkleAttribute(const QXmlStreamAttributes& attributes, const QString& name)
{
    if (attributes.hasAttribute(sparkleNs, name))
        return attributes.value(sparkleNs, name).toString();
    return attributes.value(QStringLiteral("sparkle:") + name).toString();
}

bool isSparkle(const QXmlStreamReader& xml, const QString& name)
{
    // name() is the local name without its prefix. The second test accepts a feed that binds the
    // sparkle prefix to some other namespace.
    return xml.name() == name
        && (xml.namespaceUri() == sparkleNs || xml.qualifiedName() == QString(QStringLiteral("sparkle:") + name));
}

} // namespace

QList<AppcastItem> parseAppcast(const QByteArray& bytes)
{
    QList<AppcastItem> items;
    QXmlStreamReader xml(bytes);
    // Holds a value only between an item's start and end tags, so the channel's own title is not
    // taken for an item's.
    std::optional<AppcastItem> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QStringLiteral("item") && xml.namespaceUri().isEmpty()) {
                item.emplace();
            } else if (item && xml.name() == QStringLiteral("title") && xml.namespaceUri().isEmpty()) {
                // readElementText also consumes the closing tag, so the loop goes on after it. A
                // child element inside the text raises a reader error, which fails the whole parse
                // below.
                item->title = xml.readElementText().trimmed();
            } else if (item && xml.name() == QStringLiteral("enclosure")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                item->downloadUrl = QUrl(attributes.value(QStringLiteral("url")).toString().trimmed());
                // An enclosure without this attribute keeps the version that an earlier child
                // element gave.
                if (const QString v = sparkleAttribute(attributes, QStringLiteral("version")); !v.isEmpty())
                    item->version = v.trimmed();
                if (const QString v = sparkleAttribute(attributes, QStringLiteral("shortVersionString")); !v.isEmpty())
                    item->displayVersion = v.trimmed();
            } else if (item && isSparkle(xml, QStringLiteral("version"))) {
                item->version = xml.readElementText().trimmed();
            } else if (item && isSparkle(xml, QStringLiteral("shortVersionString"))) {
                item->displayVersion = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && item && xml.name() == QStringLiteral("item") && xml.namespaceUri().isEmpty()) {
            // An item without a version or a usable download address is skipped, and the rest of
            // the feed still counts.
            if (!item->version.isEmpty() && item->downloadUrl.isValid() && !item->downloadUrl.isEmpty()) {
                if (item->displayVersion.isEmpty())
                    item->displayVersion = item->version;
                items << *item;
            }
            item.reset();
        }
    }
    // An error also ends the loop, so items read before it are discarded with the throw.
    if (xml.hasError())
        throw std::runtime_error("The appcast is no valid XML: " + xml.errorString().toStdString());
    return items;
}

// Compares part by part as numbers where it can, so 1.10 is above 1.9. Returns -1, 0 or 1.
int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing part counts as 0, which makes 2.1 equal to 2.1.0.
        const QString l = i < left.size() ? left.at(i) : QStringLiteral("0");
        const QString r = i < right.size() ? right.at(i) : QStringLiteral("0");
        bool lNumber = false;
        bool rNumber = false;
        const qulonglong ln = l.toULongLong(&lNumber);
        const qulonglong rn = r.toULongLong(&rNumber);
        if (lNumber && rNumber) {
            if (ln != rn)
                return ln < rn ? -1 : 1;
        } else if (lNumber != rNumber) {
            // A numeric part sorts below a textual one: 1.2 is below 1.2.beta, because its missing
            // third part is read as 0.
            return lNumber ? -1 : 1;
        } else if (const int c = l.compare(r); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::optional<AppcastItem> newestNewerThan(const QList<AppcastItem>& items, const QString& current)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : items) {
        // The feed need not be sorted. With equal versions the earlier item stays, since only a
        // strictly higher one replaces it.
        if (compareVersions(item.version, current) > 0
            && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = item;
    }
    return newest;
}

AppUpdater::AppUpdater(QString currentVersion, QObject* parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion))
{
}

QCoro::Task<void> AppUpdater::setFeedURL(QUrl url)
{
    m_feedUrl = std::move(url);
    co_return;
}

QCoro::Task<std::optional<AppcastItem>> AppUpdater::checkForUpdateInformation()
{
    if (!m_feedUrl.isValid() || m_feedUrl.isEmpty())
        throw std::runtime_error("The updater has no feed address");
    // Whoever started the check may be gone when the feed answers (a closed sign-in screen), so
    // nothing of this updater is read after the request is sent.
    const QUrl feed = m_feedUrl;
    const QString current = m_currentVersion;
    // The manager lives in the coroutine's frame, so the request does not depend on the updater
    // staying alive.
    QNetworkAccessManager network;
    QNetworkRequest request(feed);
    // Without a limit, a server that stops sending would leave the awaiting task suspended. A
    // timeout shows up as a reply error below.
    request.setTransferTimeout(transferTimeoutMs);
    // The coroutine resumes while the reply is signalling that it finished, and Qt forbids
    // deleting a reply directly at that point, hence deleteLater.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Both tests are needed: a 204 is no error to Qt but carries no feed, and a failed connection
    // has no status, which reads as 0.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw std::runtime_error(QStringLiteral("The appcast %1 cannot be read (%2): %3")
                                     .arg(feed.toString())
                                     .arg(status)
                                     .arg(reply->errorString())
                                     .toStdString());
    co_return newestNewerThan(parseAppcast(reply->readAll()), current);
}

QCoro::Task<void> AppUpdater::checkForUpdatesInBackground()
{
    const QPointer<AppUpdater> self(this);
    const std::optional<AppcastItem> found = co_await checkForUpdateInformation();
    // The updater may have been destroyed during the await, so its members are touched only after
    // this test.
    if (!found || !self)
        co_return;
    Q_EMIT updateFound(*found);
    nav::Navigator::instance().prompts().showMessage(messageFor(*found, m_currentVersion));
}

QString AppUpdater::messageFor(const AppcastItem& item, const QString& currentVersion)
{
    // One arg() call fills the three markers in a single pass, so a percent escape such as %20 in
    // the address is not taken for a marker.
    return QStringLiteral("A new version %1 is available (this is %2).\nDownload it from %3")
        .arg(item.displayVersion, currentVersion, item.downloadUrl.toString());
}

} // namespace updater
