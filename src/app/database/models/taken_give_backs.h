#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// A production document's deletion gives its material back: a give-back row (ReverseBoM) on
// each material batch returns what the document's productions consumed. When the document stays
// after all (a colleague's work uses it: this device kept it against the colleague's deletion,
// or withdrew its own), its productions stand, and the give-backs of what they consumed are
// taken back, so the material is not returned while the production stands.
//
// A give-back is known by what it changed alone: it is matched to a consumption when it returns
// exactly what the consumption took (StatusRowChange::givesBack), and only when it stands after
// it. A consumption whose production row is gone for good (deleted with its document, or never
// sent and deleted here) is balanced by a give-back: it is matched first, oldest first, and no
// standing production takes that give-back. Each match is noted, so each consumption is taken
// back once, and a give-back taken on this device only stays taken when a pull brings it back. Two
// devices that both delete one document give one consumption back once: a give-back made here
// and not yet sent that balances nothing a give-back the server holds does not is removed.
namespace TakenGiveBacks {

// Made at every open when missing.
void createTable(sql::Connection& c);

enum class Taking {
    everywhere, // the user may restore the document: the give-back is sent deleted
    hereOnly, // otherwise it goes from this device only
};

struct Result {
    QSet<QString> batches; // material batches whose rows changed
    QStringList notices; // what their fold found the user was not told of
};

// Takes back the give-backs that balance the consumptions of productions standing on a kept
// document (KeptDeletions) or on one of `withdrawn`, and again any taken give-back a pull
// brought back. A give-back made here and never sent is removed whatever `taking` says. The
// material batches are folded again. Runs inside the caller's transaction.
Result takeBack(sql::Connection& c, const QStringList& withdrawn, Taking taking);

} // namespace TakenGiveBacks
