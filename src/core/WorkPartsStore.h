#pragma once

#include "core/PartRow.h"
#include "core/WorkDatabase.h"
#include "platform/base/Outcome.h"

#include <QString>
#include <QStringList>

#include <memory>

class DbConnection;
class PreparedInsert;

// The part rows of the online ERP and Excel forms in the local work database (WorkDatabase.h): the file
// opened or created, its table created when missing, and every appended row inserted at once (the state
// columns never: the platform's state of a part is not kept here). Nothing reads the stored rows back.
// A failure of the database is an expected one: it comes back as the default error with the driver's words.
// The store's connection belongs to the thread that made the store (Qt SQL connections do), which is the only
// one to use it.
class WorkPartsStore
{
  public:
    // fileName: the work database's file (workDatabaseFileName() where the store is made, the default).
    explicit WorkPartsStore(QString fileName = workDatabaseFileName());
    ~WorkPartsStore();
    WorkPartsStore(const WorkPartsStore &) = delete;
    WorkPartsStore &operator=(const WorkPartsStore &) = delete;

    // The fields a row must have a value in (names of partRowFields()); by default those it marks required.
    void setRequiredFields(const QStringList &names);

    DbConnection &connection() const { return *m_connection; }

    // Connects to the work database's file (created when missing), closing the connection first when
    // reconnect is asked for; appending stops until openForAppend.
    Outcome connect(bool reconnect);
    // Closes the connection; appending stops.
    void close();
    bool connected() const;

    // Runs the existence test of PartsInfo and creates the table with createText when it finds none.
    Outcome ensureTable(const QString &createText);

    // Checks that PartsInfo has the part row's columns (the empty selection of them) and takes appends from
    // now on. A table of another shape fails with the driver's words and takes none.
    Outcome openForAppend();
    // Appending stops until openForAppend again.
    void stopAppending();
    bool appending() const { return m_appending; }

    // Converts each value to its field (partFieldValue), refuses a row without a value in a required field
    // ("Field '<name>' must have a value") and inserts it; returns the row as converted, the state fields too.
    // A refused row leaves nothing behind; the next one is appended as usual.
    Result<PartRowValues> append(PartRowValues row);
    // The same for a row whose values convertedPartRow gave already: it is not converted again.
    Outcome appendConverted(const PartRowValues &values);

    // Many appends in one transaction: SQLite waits for the disk once, at the commit.
    Outcome startTransaction();
    Outcome commit();

  private:
    Outcome requireConnected();

    QString m_fileName;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<PreparedInsert> m_insert; // goes before the connection it was prepared on
    bool m_appending = false;
    QList<int> m_required; // places in partRowFields(), in their order
};
