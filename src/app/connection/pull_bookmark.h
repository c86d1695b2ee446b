#pragma once

#include <QDateTime>
#include <QString>

// Where a pull stands in a collection: the `updated` and id of the last record stored, in the
// server's order of `updated` then id; the next request asks for the records after it. Kept as
// one text under the table's time key, so a bookmark moves in one write.
struct PullBookmark {
    QString updated; // the server's time text, as it writes `updated`
    QString id; // empty: every record at `updated` is still to come

    // How long a record the server stamped may take to be saved: a record stamped before a
    // moment can still appear after it, sorted before records already fetched. A stored
    // bookmark stays this far behind the server's clock, so the next pull fetches those again.
    static constexpr int savingAllowanceSecs = 30;

    // The bookmark of a device that never pulled the collection.
    static PullBookmark first();
    // The place before every record stamped at `moment` (no id), in the server's text form.
    static PullBookmark startOf(const QDateTime& moment);
    // The moment before which every record the server has stamped is saved, by its clock
    // `serverNow`: that clock less the saving allowance.
    static PullBookmark savedBefore(const QDateTime& serverNow);
    // The stored text "<updated>|<id>" (its first line: a sliced pull writes its slices below).
    // A time alone (the older form) reads with no id; a text that is neither gives the first
    // bookmark.
    static PullBookmark fromText(const QString& text);
    QString toText() const;

    // The server filter of the records after this bookmark.
    QString filter() const;
    // Whether `other` stands before this bookmark in the server's order.
    bool isAfter(const PullBookmark& other) const;
    // The bookmark to store once the records up to this one are stored: this one, but never later
    // than the server's clock `serverNow` less the saving allowance. A record stamped in the
    // future (a server clock once set ahead) thus never carries the bookmark past today.
    PullBookmark heldBackBehind(const QDateTime& serverNow) const;

    bool operator==(const PullBookmark&) const = default;
};
