/*
 * Checks how synced tables are ordered for pulling: first the references read out of column
 * constraints, then the waves built from them. wavesOf turns collection names into table
 * descriptors, lets PullOrder group them, and turns the groups back into names, so that they
 * compare with plain lists. A table stands in a later wave than the tables of the same call it
 * must wait for, and the tables of one wave keep the order they were passed in.
 */
#include "app/connection/pull_order.h"
#include "app/connection/synced_table.h"

#include <gtest/gtest.h>

namespace {

QList<QStringList> wavesOf(const QStringList& collections)
{
    QList<const SyncedTable*> tables;
    for (const QString& collection : collections)
        tables << SyncedTables::byCollection(collection);
    QList<QStringList> names;
    for (const QList<const SyncedTable*>& wave : PullOrder::waves(tables)) {
        QStringList wavesNames;
        for (const SyncedTable* table : wave)
            wavesNames << table->collection;
        names << wavesNames;
    }
    return names;
}

} // namespace

TEST(PullOrder, ATableIsPulledAfterTheTablesItsRowsNameAndBesideTheOthers)
{
    // The repeated inventory_info is reported once, at its first place. The keyword counts in
    // lower case too, and the quotes around client_info are dropped.
    EXPECT_EQ(PullOrder::referencedTables({QStringLiteral("UNIQUE"), QStringLiteral("REFERENCES inventory_info (id)"),
                                           QStringLiteral("references \"client_info\" (id)"),
                                           QStringLiteral("REFERENCES inventory_info (id)")}),
              (QStringList{QStringLiteral("inventory_info"), QStringLiteral("client_info")}));

    // Four tables give three waves: the last two share one because neither has to wait for the
    // other.
    EXPECT_EQ(
        wavesOf({QStringLiteral("product_category_info"), QStringLiteral("product_info"),
                 QStringLiteral("product_specification_info"), QStringLiteral("product_schema_info")}),
        (QList<QStringList>{{QStringLiteral("product_category_info")},
                            {QStringLiteral("product_info")},
                            {QStringLiteral("product_specification_info"), QStringLiteral("product_schema_info")}}));
    // Batches name products, which another area pulls first.
    EXPECT_EQ(
        wavesOf({QStringLiteral("batch_specification_schema_info"), QStringLiteral("client_info"),
                 QStringLiteral("inventory_doc_info"), QStringLiteral("inventory_info"),
                 QStringLiteral("inventory_status_info"), QStringLiteral("batch_specification_info")}),
        (QList<QStringList>{{QStringLiteral("batch_specification_schema_info"), QStringLiteral("client_info")},
                            {QStringLiteral("inventory_doc_info")},
                            {QStringLiteral("inventory_info")},
                            {QStringLiteral("inventory_status_info"), QStringLiteral("batch_specification_info")}}));
}
