#pragma once

#include "core/ErpProfiles.h"
#include "platform/base/Outcome.h"
#include "platform/db/DbConnection.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class DatabaseJobQueue;
class ErpConnection;

namespace Ui
{
class ErpConnectDialog;
}

// "商家授权": asks for the address, database and authentication of the dealer's SQL Server ERP database,
// tests them on the test connection and, on "连接", opens the shared connection and keeps the data in the
// source kind's section of Config.ini. Accepted means the shared connection is open.
class ErpConnectDialog : public QDialog
{
    Q_OBJECT

  public:
    // erpConnection: the program's: its shared connection is what a successful connect opens, its test
    // connection what a test opens.
    explicit ErpConnectDialog(QWidget *owner = nullptr, ErpConnection *erpConnection = nullptr);
    ~ErpConnectDialog() override;

    // What the opener sets before showing the dialog: the source kind picks the item of the hidden kind list
    // (by its source-kind text), the version text goes into the hidden version edit.
    void presetSource(ErpKind kind, const QString &softVersion);

    // The input check: the first fault as a warning, its edit focused (it has the focus again once the box is
    // closed); go on when the data may be tried.
    Outcome checkConnectParams(int verifyType, const QString &server, const QString &database, const QString &user,
                               const QString &password);

  public slots:
    void loadStoredConnection();
    void verifyTypeChanged();
    void connectToErp();
    void testConnection();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    QString settingsSection() const;
    DbConnectionSettings settingsFromEdits() const;
    void setUpUserFields();

    // Opens a connection on the worker of jobs while the dialog waits; then gets whether it opened. A
    // dialog that goes before the answer has the connection closed again after it.
    void openOnWorker(const std::shared_ptr<DatabaseJobQueue> &jobs, std::function<void(bool opened)> then);

    Ui::ErpConnectDialog *ui;
    QPointer<ErpConnection> m_erpConnection;
    // The worker of the connection being opened, while the dialog waits for it.
    std::shared_ptr<DatabaseJobQueue> m_opening;
};
