/*
 * Provides the shared test fixture: a temporary database, a listener that records notifications as
 * plain values, and builders for rows. The fixture is itself the listener, registered in SetUp and
 * removed in TearDown, and it gathers deliveries in m_heard until heard() hands them over. Direct
 * access to the tables goes through run(), which passes a function to the database worker and
 * waits for its result; all() and stored() are built on it.
 */
#pragma once

#include "app/database/inventory_app_database.h"
#include "app/database/schema/tables.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>

// One notification as the test's listener heard it; the row in its text form, or "none".
struct InventoryHeard {
    ListenerTables table;
    QString id;
    ListenerEvents event;
    // Kept as text because a std::any cannot be compared, while two strings can.
    QString object;

    bool operator==(const InventoryHeard&) const = default;
};

// Lets GoogleTest print readable entries when two lists of notifications differ.
inline std::ostream& operator<<(std::ostream& out, const InventoryHeard& h)
{
    return out << enumText(h.table).toStdString() << " id=\"" << h.id.toStdString() << "\" "
               << enumText(h.event).toStdString() << ' ' << h.object.toStdString();
}

// A fresh keyed database with a listener of the three inventory tables, and small builders of
// rows. Times are fixed local times (the tests run with TZ=Asia/Kolkata).
class InventoryStore : public ::testing::Test, public OnDBListener {
protected:
    void SetUp() override
    {
        // Set before the first use of the database in this fixture, so that the key is in place by
        // the time it is needed.
        qputenv("TARN_DB_KEY", "Inv3ntory123");
        InventoryAppDatabase::instance().addListener(this);
    }
    // The database was given a pointer to this object, so it must be withdrawn before the fixture
    // is destroyed.
    void TearDown() override { InventoryAppDatabase::instance().removeListener(this); }

    QList<ListenerTables> listenTables() const override
    {
        // Specification rows are not listened to, so no test on this fixture can say anything
        // about notifications for them.
        return {ListenerTables::inventory_doc_info, ListenerTables::inventory_info,
                ListenerTables::inventory_status_info};
    }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override
    {
        m_heard.append({table, id, event, describe(object)});
    }

    // Runs `work` on the worker and waits: seeding and looking at rows directly.
    template <class F>
    auto run(F work)
    {
        return await(InventoryAppDatabase::instance().run(std::move(work)));
    }

    // What was heard since the last call, after every queued delivery has run.
    QList<InventoryHeard> heard()
    {
        // The empty job makes this thread wait for the worker, and sendPostedEvents then runs what
        // was posted to this thread. Reading m_heard without these two steps could miss a late
        // notification and let a check for silence pass wrongly.
        run([](sql::Connection&) {});
        QCoreApplication::sendPostedEvents();
        // Hands the list over and leaves an empty one, so a second call in a row returns nothing
        // new.
        return std::exchange(m_heard, {});
    }

    static QString describe(const std::any& object)
    {
        if (!object.has_value())
            return QStringLiteral("none");
        // The pointer form of any_cast gives null for another type and does not throw, so the
        // types can be tried in turn. Status rows are not among them: one sent with its contents
        // would read "unexpected object" and fail the comparison.
        if (const auto* doc = std::any_cast<inventory_doc_info>(&object))
            return doc->toString();
        if (const auto* batch = std::any_cast<inventory_info>(&object))
            return batch->toString();
        return QStringLiteral("unexpected object");
    }

    static QDateTime at(int day, int hour = 10, int minute = 0)
    {
        // Days are in March 2024, so at(2) is 2 March at 10:00 and at(2, 11) is one hour later.
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
    }

    static inventory_doc_info doc(const QString& id, DocTypes type, ActionTypes action = ActionTypes::create)
    {
        // The optional fields stay empty, which the tests of merging and clearing depend on; a
        // test that needs one sets it afterwards.
        return inventory_doc_info{
            id,           at(1),        enumIndex(type), QStringLiteral("DC-") + id, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt,    enumIndex(action),          std::nullopt};
    }

    static inventory_info batch(const QString& id, const QString& docId, ActionTypes action = ActionTypes::create)
    {
        // The number is derived from the id, so different ids never clash by accident: m1 becomes
        // B-m1.
        return inventory_info{id, QStringLiteral("B-") + id, enumIndex(action), QStringLiteral("product"), docId};
    }

    // A status row; it names itself unless a parent is given.
    static inventory_status_info status(const QString& id, const QString& batchId, const QString& states,
                                        const QString& measures, double used, const QDateTime& date,
                                        const QString& parent = {}, ActionTypes action = ActionTypes::create)
    {
        // States and measures are JSON arrays given as text, matched by position. madeChange is
        // not set here, so a test that expects one must fill it in itself.
        return inventory_status_info{id,      states,
                                     1,       measures,
                                     used,    QStringLiteral("note"),
                                     date,    enumIndex(action),
                                     batchId, parent.isEmpty() ? id : parent};
    }

    static batch_specification_info specification(const QString& id, const QString& batchId,
                                                  ActionTypes action = ActionTypes::create)
    {
        return batch_specification_info{id,      QStringLiteral("value"), enumIndex(action), true, 0,
                                        batchId, QStringLiteral("schema")};
    }

    template <sql::Record R>
    QList<R> all()
    {
        // The text stands where a condition is expected: 1 accepts all rows, and the ordering
        // added to it makes the lists comparable.
        return run([](sql::Connection& c) { return c.select<R>(QStringLiteral("1 ORDER BY \"id\"")); });
    }

    template <sql::Record R>
    std::optional<R> stored(const QString& id)
    {
        // The id is captured by value because the function is handed over to the worker.
        return run([id](sql::Connection& c) { return c.selectSingleOrNull<R>(QStringLiteral("\"id\" = ?"), {id}); });
    }

private:
    // Created with the fixture, before SetUp opens anything, and destroyed only after TearDown.
    TempAppFolder m_folder;
    QList<InventoryHeard> m_heard;
};
