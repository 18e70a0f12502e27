#include "gui/uSelectSoft.h"

#include "ui_FrmSelectSoft.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/FormLook.h"

#include <QIcon>

namespace
{
// The chooser's image list: 32 x 32 pictures, 0 Excel, 1 the maker's ERP, 2 Bossed, 3 SiHui.
QIcon imageListLogo(int index)
{
    return QIcon(QStringLiteral(":/SelectSoft/%1.png").arg(index));
}

// Shows a newly created form modally and maximised, and frees it afterwards, also when an error escapes.
void FormShowModal(std::unique_ptr<QDialog> form)
{
    form->setWindowState(Qt::WindowMaximized);
    form->setVisible(false);
    form->exec();
}
} // namespace

TFrmSelectSoft::TFrmSelectSoft(PartsSourceFactory sources, Session &session, QWidget *owner)
    : QDialog(owner), ui(new Ui::FrmSelectSoft), FSources(std::move(sources)), FSession(session)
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
}

void TFrmSelectSoft::OpenSource(PartsSourceKind kind)
{
    const PartsSourceOpener *source = FSources.source(kind);
    if (!source)
        return;
    const PartsSourceContext context{FSession, this};
    std::unique_ptr<QDialog> connectDialog;
    if (source->connectDialog) {
        connectDialog = source->connectDialog(context);
        const bool accepted = connectDialog->exec() == QDialog::Accepted;
        if (!source->connectDialogOutlivesSearch)
            connectDialog.reset();
        // A cancelled dialog leaves the chooser open for another choice.
        if (!accepted)
            return;
    }
    // The chooser closes with OK once the search form's own modal run is over, also when it failed; a dialog
    // kept for the search goes after that form.
    setResult(QDialog::Accepted);
    struct TCloseAfter {
        QDialog *Dialog;
        ~TCloseAfter() { Dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    FormShowModal(source->searchForm(context));
}

void TFrmSelectSoft::actLocalWexelExecute()
{
    OpenSource(PartsSourceKind::LocalWexel);
}

void TFrmSelectSoft::actLocalBossedForWdUpper82Execute()
{
    OpenSource(PartsSourceKind::LocalBossedWd);
}

void TFrmSelectSoft::actLocalBossedForOtherExecute()
{
    OpenSource(PartsSourceKind::LocalBossedOther);
}

void TFrmSelectSoft::actLocalSiHuiExecute()
{
    OpenSource(PartsSourceKind::LocalSiHui);
}

void TFrmSelectSoft::actNetWexelExecute()
{
    OpenSource(PartsSourceKind::OnlineWexel);
}

void TFrmSelectSoft::actExcelExecute()
{
    OpenSource(PartsSourceKind::Excel);
}
