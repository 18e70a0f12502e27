/*
 * Lets the dealer pick an import source from six tool buttons, each bound to an action whose
 * handler runs inside RunHandler. The four local database sources go through ConnectAndSearch,
 * which runs the connection dialog with a source kind and version text and, when it is accepted,
 * shows that source's search form. The network source runs its own account dialog first, and the
 * Excel source opens its form at once. Before any search form opens, the chooser's result is set
 * to Accepted, and done(Accepted) runs when the handler's scope is left, so the chooser closes
 * after the form.
 */
#include "shell/uSelectSoft.h"

#include "ui_FrmSelectSoft.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/FormLook.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ErpConnection.h"
#include "publishing/uBaseSearchExcelData.h"
#include "publishing/uSearchTargetDataForErp.h"
#include "publishing/uSearchTargetDataForNetWexel.h"
#include "publishing/uVerifyLocalDBConnect.h"
#include "publishing/uVerifyNetDBConnectForWexel.h"

#include <QIcon>

namespace
{
// The chooser's image list: 32 x 32 pictures, 0 Excel, 1 the maker's ERP, 2 Bossed, 3 SiHui.
QIcon imageListLogo(int index)
{
    // Index 2, for example, gives the picture at ":/SelectSoft/2.png".
    return QIcon(QStringLiteral(":/SelectSoft/%1.png").arg(index));
}
} // namespace

TFrmSelectSoft::TFrmSelectSoft(Session &session, QWidget *owner, TAutoPublisher *publisher, ErpConnection *dataModule)
    : QDialog(owner), ui(new Ui::FrmSelectSoft), FSession(session), FPublisher(publisher), FDataModule(dataModule)
{
    // The pictures are compiled into a static library: registered here, where they are first needed.
    Q_INIT_RESOURCE(SelectSoft);
    ui->setupUi(this);
    SetFormFont(this, SongTiFont(15));
    SetFormColor(this, Qt::white);
    setFixedSize(609, 315);
    // Gives the action its picture and makes it the button's default action, so the button shows
    // and triggers it; when the action fires, handler runs on this chooser inside RunHandler.
    const auto bind = [this](QToolButton *button, QAction *action, int image, void (TFrmSelectSoft::*handler)()) {
        action->setIcon(imageListLogo(image));
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->rzToolBtnLocalWexel, ui->actLocalWexel, 1, &TFrmSelectSoft::actLocalWexelExecute);
    bind(ui->rzToolBtnLocalBossedForWd, ui->actLocalBossedForWdUpper82, 2,
         &TFrmSelectSoft::actLocalBossedForWdUpper82Execute);
    // Both Bossed buttons use picture 2 and pass the same kind and version text; only the search
    // form they lead to differs.
    bind(ui->rzToolBtnLocalBossedForZd, ui->actLocalBossedForOther, 2, &TFrmSelectSoft::actLocalBossedForOtherExecute);
    bind(ui->rzToolBtnLocalSiHui, ui->actLocalSiHui, 3, &TFrmSelectSoft::actLocalSiHuiExecute);
    bind(ui->rzToolBtnNetWexel, ui->actNetWexel, 1, &TFrmSelectSoft::actNetWexelExecute);
    bind(ui->rzToolBtnExcel, ui->actExcel, 0, &TFrmSelectSoft::actExcelExecute);
}

TFrmSelectSoft::~TFrmSelectSoft()
{
    delete ui;
}

bool TFrmSelectSoft::CommonConnectLocalDB(const QString &softType, const QString &softVersion)
{
    TFrmVerifyLocalDBConnect dialog(this, FDataModule);
    dialog.PresetSource(softType, softVersion);
    return dialog.exec() == QDialog::Accepted;
}

template <class TForm> void TFrmSelectSoft::ConnectAndSearch(const QString &softType, const QString &softVersion)
{
    // A refused dialog ends the handler through Abort() before any result is set, so the chooser
    // stays open for another choice.
    if (!CommonConnectLocalDB(softType, softVersion))
        Abort();
    // The chooser closes with OK once the search form's own modal run is over, also when it failed.
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        // Runs whenever the function is left, normally or by an exception from the search form, so
        // the chooser ends with Accepted once a form was shown.
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    // The form is owned by the unique_ptr handed over and is freed when FormShowModal returns or
    // unwinds.
    FormShowModal(std::make_unique<TForm>(FSession, this, FPublisher, FDataModule));
}

void TFrmSelectSoft::actLocalWexelExecute()
{
    ConnectAndSearch<TFrmSearchTargetDataForWexel>(QStringLiteral("0"), QStringLiteral("澄远软件"));
}

void TFrmSelectSoft::actLocalBossedForWdUpper82Execute()
{
    ConnectAndSearch<TFrmSearchTargetDataForBossedWD>(QStringLiteral("1"), QStringLiteral("王道系列"));
}

void TFrmSelectSoft::actLocalBossedForOtherExecute()
{
    ConnectAndSearch<TFrmSearchTargetDataForBossedOther>(QStringLiteral("1"), QStringLiteral("王道系列"));
}

void TFrmSelectSoft::actLocalSiHuiExecute()
{
    ConnectAndSearch<TFrmSearchTargetDataForSiHui>(QStringLiteral("2"), QStringLiteral("驷惠软件"));
}

void TFrmSelectSoft::actNetWexelExecute()
{
    // The account dialog goes only after the search form it led to has closed, also on error.
    TFrmVerifyNetDBConnectForWexel account(FSession, this);
    // A cancelled account dialog returns without setting a result, leaving the chooser open.
    if (account.exec() != QDialog::Accepted)
        return;
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(std::make_unique<TFrmSearchTargetDataForNetWexel>(FSession, this, FPublisher));
}

void TFrmSelectSoft::actExcelExecute()
{
    // A sheet needs no connection: the form opens at once, and the chooser closes after it.
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(std::make_unique<TFrmBaseSearchExcelData>(FSession, this));
}
