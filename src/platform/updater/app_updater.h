#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace updater {

// One release offered by an appcast: its version and where it can be downloaded.
struct AppcastItem {
    QString title;
    QString version; // the machine version compared with ours
    QString displayVersion; // the version shown to the user; the machine version when none
    QUrl downloadUrl;

    bool operator==(const AppcastItem&) const = default;
};

// The releases of an RSS appcast, in the feed's order. A release's version is its enclosure's
// sparkle:version attribute or its own <sparkle:version> element; items without a version or
// a download address are skipped. Fails with std::runtime_error on malformed XML.
QList<AppcastItem> parseAppcast(const QByteArray& xml);

// Compares dotted versions part by part as numbers ("1.10" > "1.9", "1.0" == "1.0.0"); a part
// that is no number compares as text after the numeric ones. Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

// The newest release newer than `current`, none when there is none.
std::optional<AppcastItem> newestNewerThan(const QList<AppcastItem>& items, const QString& current);

// Checks an appcast for a newer release and tells the user where to download it. It never
// downloads or runs anything itself.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    explicit AppUpdater(QString currentVersion, QObject* parent = nullptr);

    QString currentVersion() const { return m_currentVersion; }
    QUrl feedUrl() const { return m_feedUrl; }
    QCoro::Task<void> setFeedURL(QUrl url);

    // Fetches the feed: the newest newer release or none; fails when the feed cannot be read.
    QCoro::Task<std::optional<AppcastItem>> checkForUpdateInformation();
    // The same, then emits updateFound and shows the user a message for a newer release.
    QCoro::Task<void> checkForUpdatesInBackground();

    // What the user is told about `item`.
    static QString messageFor(const AppcastItem& item, const QString& currentVersion);

    static constexpr int transferTimeoutMs = 15000;

Q_SIGNALS:
    void updateFound(const updater::AppcastItem& item);

private:
    QString m_currentVersion;
    QUrl m_feedUrl;
};

} // namespace updater
