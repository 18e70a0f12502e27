#include "publishing/uDataModule.h"

TDataModule1::TDataModule1(QObject *owner)
    : QObject(owner), FCommon(std::make_unique<TFDConnection>()), FTest(std::make_unique<TFDConnection>()),
      fDConnectionCommon(FCommon.get()), fDConnectionTest(FTest.get())
{
    setObjectName(QStringLiteral("DataModule1"));
    // No stored parameters and no login prompt: the connection dialog builds the parameters at each connect.
    fDConnectionCommon->LoginPrompt = false;
    fDConnectionTest->LoginPrompt = false;
}

TDataModule1::~TDataModule1()
{
    fDConnectionTest->Close();
    fDConnectionCommon->Close();
}
