#pragma once

#include "platform/db/FDConnection.h"

#include <QObject>
#include <QPointer>

#include <memory>

// Holds the connection that the ERP database search forms share, and a second one that only tests
// connection data. The connection dialog fills in the parameters at each connect. The program body makes
// one right after the main window and hands it to the window, which hands it through the source chooser.
class ErpConnection : public QObject
{
    Q_OBJECT

    // Declared first: the public pointers below are initialised from them.
    std::unique_ptr<TFDConnection> FCommon;
    std::unique_ptr<TFDConnection> FTest;

  public:
    explicit ErpConnection(QObject *owner = nullptr);
    ~ErpConnection() override;

    // Opened by the connection dialog; the queries of the ERP database search forms run on it.
    TFDConnection *const fDConnectionCommon;
    // Open only while "测试连接" runs.
    TFDConnection *const fDConnectionTest;
};
