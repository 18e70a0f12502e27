#pragma once

#include "core/ErpStatements.h"
#include "core/PartRow.h"
#include "platform/base/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;
struct ErpProfileData;

// What the ERP database search forms ask of their connection. Each function runs on the thread that owns the
// connection (the data module's worker) and hands back plain values that the form shows on the GUI thread.

// The preparatory database steps of an ERP search form when it is shown; each form runs them in its own
// order.
enum class ErpShowStep { Schema, Companies, Warehouses };

// A source list as read: the item texts and values, or none when its statement failed.
using ErpSourceList = std::optional<QList<CodeItem>>;

struct ErpSourceLists {
    ErpSourceList companies;
    ErpSourceList warehouses;
};

// The steps in their order: the schema statement, the company list, the warehouse list of the first company
// (of no company when the company list is empty or failed). Each step that fails is skipped without a word,
// and the next one runs.
ErpSourceLists readErpSourceLists(DbConnection &connection, const ErpProfileData &profile,
                                  const QList<ErpShowStep> &steps);
// The warehouse list of one company (where the profile filters by company), headed by "全部仓库总数量"; none
// when its statement fails.
ErpSourceList readErpWarehouseList(DbConnection &connection, const ErpProfileData &profile, const QString &compNo);

// One page of part rows and the total. A failing page query stops with its error; a failing count query
// leaves the page's rows and its error in counted.
struct ErpSearchRows {
    QList<PartRowValues> rows;
    qint64 total = 0;
    Outcome counted = Outcome::goOn();
};
Result<ErpSearchRows> runErpSearch(DbConnection &connection, const ErpStatementPair &statements);

// Runs the statements in order up to the first that fails; an empty one is passed over as done. Written
// counts the statements done before the failure (all of them without one); failure holds its error (goes
// on without one).
struct ErpStatementsRun {
    int written = 0;
    Outcome failure = Outcome::goOn();
};
ErpStatementsRun runErpStatements(DbConnection &connection, const QStringList &statements);
