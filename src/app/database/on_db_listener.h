#pragma once

#include "app/domain/constants.h"

#include <QList>
#include <QString>
#include <any>

// A screen's interest in the writes of some tables. It registers with the database when it
// starts and removes itself when it closes (and always before it is destroyed).
class OnDBListener {
public:
    virtual ~OnDBListener() = default;

    // The tables this listener hears; fixed for the listener's life.
    virtual QList<ListenerTables> listenTables() const = 0;

    // One change of a table in listenTables(). `object` is the written row record, a key/value
    // map for preferences, or empty, as the writing operation gives it.
    virtual void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) = 0;
};
