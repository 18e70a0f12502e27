#include "publishing/ErpConnection.h"

ErpConnection::ErpConnection(QObject *owner)
    : QObject(owner), FCommon(std::make_unique<TFDConnection>()), FTest(std::make_unique<TFDConnection>()),
      fDConnectionCommon(FCommon.get()), fDConnectionTest(FTest.get())
{
    setObjectName(QStringLiteral("DataModule1"));
    // No stored parameters and no login prompt: the connection dialog builds the parameters at each connect.
    fDConnectionCommon->LoginPrompt = false;
    fDConnectionTest->LoginPrompt = false;
}

ErpConnection::~ErpConnection()
{
    fDConnectionTest->Close();
    fDConnectionCommon->Close();
}
