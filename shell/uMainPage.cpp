/*
 * The home page widget names and titles itself and registers itself as MainPageHandle.
 */
#include "shell/uMainPage.h"

#include "shell/uPublicFunction.h"

QPointer<TFrmMainPage> FrmMainPage;

TFrmMainPage::TFrmMainPage(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmMainPage"));
    setWindowTitle(QStringLiteral("首页"));
    MainPageHandle = this;
}
