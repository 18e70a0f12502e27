#include "shell/uSelectSoft.h"

#include "ui_FrmSelectSoft.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/FormLook.h"
#include "publishing/uBaseSearchExcelData.h"
#include "publishing/uSearchTargetDataForErp.h"
#include "publishing/uSearchTargetDataForNetWexel.h"
#include "publishing/uVerifyLocalDBConnect.h"
#include "publishing/uVerifyNetDBConnectForWexel.h"

#include <QIcon>

QPointer<TFrmSelectSoft> FrmSelectSoft;

namespace
{
// The chooser's image list: 32 x 32 pictures, 0 Excel, 1 the maker's ERP, 2 Bossed, 3 SiHui.
QIcon imageListLogo(int index)
{
    return QIcon(QStringLiteral(":/SelectSoft/%1.png").arg(index));
}
} // namespace

TFrmSelectSoft::TFrmSelectSoft(QWidget *owner) : QDialog(owner), ui(new Ui::FrmSelectSoft)
{
    // The pictures are compiled into a static library: registered here, where they are first needed.
    Q_INIT_RESOURCE(SelectSoft);
    ui->setupUi(this);
    SetFormFont(this, SongTiFont(15));
    SetFormColor(this, Qt::white);
    setFixedSize(609, 315);
    const auto bind = [this](QToolButton *button, QAction *action, int image, void (TFrmSelectSoft::*handler)()) {
        action->setIcon(imageListLogo(image));
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->rzToolBtnLocalWexel, ui->actLocalWexel, 1, &TFrmSelectSoft::actLocalWexelExecute);
    bind(ui->rzToolBtnLocalBossedForWd, ui->actLocalBossedForWdUpper82, 2,
         &TFrmSelectSoft::actLocalBossedForWdUpper82Execute);
    bind(ui->rzToolBtnLocalBossedForZd, ui->actLocalBossedForOther, 2, &TFrmSelectSoft::actLocalBossedForOtherExecute);
    bind(ui->rzToolBtnLocalSiHui, ui->actLocalSiHui, 3, &TFrmSelectSoft::actLocalSiHuiExecute);
    bind(ui->rzToolBtnNetWexel, ui->actNetWexel, 1, &TFrmSelectSoft::actNetWexelExecute);
    bind(ui->rzToolBtnExcel, ui->actExcel, 0, &TFrmSelectSoft::actExcelExecute);
}

TFrmSelectSoft::~TFrmSelectSoft()
{
    delete ui;
    if (FrmSelectSoft == this)
        FrmSelectSoft = nullptr;
}

bool TFrmSelectSoft::CommonConnectLocalDB(const QString &softType, const QString &softVersion)
{
    if (!FrmVerifyLocalDBConnect)
        FrmVerifyLocalDBConnect = new TFrmVerifyLocalDBConnect(this);
    struct TFree {
        ~TFree()
        {
            delete FrmVerifyLocalDBConnect.data();
            FrmVerifyLocalDBConnect = nullptr;
        }
    } freeAfter;
    FrmVerifyLocalDBConnect->PresetSource(softType, softVersion);
    return FrmVerifyLocalDBConnect->exec() == QDialog::Accepted;
}

template <class TForm>
void TFrmSelectSoft::ConnectAndSearch(const QString &softType, const QString &softVersion, QPointer<TForm> &form)
{
    if (!CommonConnectLocalDB(softType, softVersion))
        Abort();
    // The chooser closes with OK once the search form's own modal run is over, also when it failed.
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(form, this);
}

void TFrmSelectSoft::actLocalWexelExecute()
{
    ConnectAndSearch(QStringLiteral("0"), QStringLiteral("澄远软件"), FrmSearchTargetDataForWexel);
}

void TFrmSelectSoft::actLocalBossedForWdUpper82Execute()
{
    ConnectAndSearch(QStringLiteral("1"), QStringLiteral("王道系列"), FrmSearchTargetDataForBossedWD);
}

void TFrmSelectSoft::actLocalBossedForOtherExecute()
{
    ConnectAndSearch(QStringLiteral("1"), QStringLiteral("王道系列"), FrmSearchTargetDataForBossedOther);
}

void TFrmSelectSoft::actLocalSiHuiExecute()
{
    ConnectAndSearch(QStringLiteral("2"), QStringLiteral("驷惠软件"), FrmSearchTargetDataForSiHui);
}

void TFrmSelectSoft::actNetWexelExecute()
{
    if (!FrmVerifyNetDBConnectForWexel)
        FrmVerifyNetDBConnectForWexel = new TFrmVerifyNetDBConnectForWexel(this);
    // The account dialog goes only after the search form it led to has closed, also on error.
    struct TFree {
        ~TFree()
        {
            delete FrmVerifyNetDBConnectForWexel.data();
            FrmVerifyNetDBConnectForWexel = nullptr;
        }
    } freeAfter;
    if (FrmVerifyNetDBConnectForWexel->exec() != QDialog::Accepted)
        return;
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(FrmSearchTargetDataForNetWexel, this);
}

void TFrmSelectSoft::actExcelExecute()
{
    // A sheet needs no connection: the form opens at once, and the chooser closes after it.
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(FrmBaseSearchExcelData, this);
}
