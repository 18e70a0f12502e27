#include "gui/SourceChooser.h"

#include "ui_SourceChooser.h"

#include "platform/widgets/FormLook.h"

#include <QIcon>

namespace
{
// The chooser's image list: 32 x 32 pictures, 0 Excel, 1 the maker's ERP, 2 Bossed, 3 SiHui.
QIcon imageListLogo(int index)
{
    return QIcon(QStringLiteral(":/sourcechooser/%1.png").arg(index));
}

// Shows a newly created form modally and maximised, and frees it afterwards, also when an error escapes.
void runAndDelete(std::unique_ptr<QDialog> form)
{
    form->setWindowState(Qt::WindowMaximized);
    form->setVisible(false);
    form->exec();
}
} // namespace

SourceChooser::SourceChooser(PartsSourceFactory sources, Session &session, QWidget *owner)
    : QDialog(owner), ui(new Ui::SourceChooser), m_sources(std::move(sources)), m_session(session)
{
    // The pictures are compiled into a static library: registered here, where they are first needed.
    Q_INIT_RESOURCE(sourcechooser);
    ui->setupUi(this);
    setFormFont(this, songTiFont(15));
    setFormColor(this, Qt::white);
    setFixedSize(609, 315);
    const auto bind = [this](QToolButton *button, QAction *action, int image, void (SourceChooser::*handler)()) {
        action->setIcon(imageListLogo(image));
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    bind(ui->wexelErpButton, ui->actLocalWexel, 1, &SourceChooser::openWexel);
    bind(ui->bossedWdErpButton, ui->actLocalBossedForWdUpper82, 2, &SourceChooser::openBossedWd);
    bind(ui->bossedZdErpButton, ui->actLocalBossedForOther, 2, &SourceChooser::openBossedOther);
    bind(ui->siHuiErpButton, ui->actLocalSiHui, 3, &SourceChooser::openSiHui);
    bind(ui->onlineErpButton, ui->actNetWexel, 1, &SourceChooser::openOnlineErp);
    bind(ui->excelSheetButton, ui->actExcel, 0, &SourceChooser::openExcelSheet);
}

SourceChooser::~SourceChooser()
{
    delete ui;
}

void SourceChooser::openSource(const PartsSourceOpener *source)
{
    if (!source)
        return;
    const PartsSourceContext context{m_session, this};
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
    struct CloseAfter {
        QDialog *dialog;
        ~CloseAfter() { dialog->done(QDialog::Accepted); }
    } closeAfter{this};
    runAndDelete(source->searchForm(context));
}

void SourceChooser::openWexel()
{
    openSource(m_sources.source(ErpKind::Wexel));
}

void SourceChooser::openBossedWd()
{
    openSource(m_sources.source(ErpKind::BossedWd));
}

void SourceChooser::openBossedOther()
{
    openSource(m_sources.source(ErpKind::BossedOther));
}

void SourceChooser::openSiHui()
{
    openSource(m_sources.source(ErpKind::SiHui));
}

void SourceChooser::openOnlineErp()
{
    openSource(m_sources.source(ErpKind::OnlineErp));
}

void SourceChooser::openExcelSheet()
{
    openSource(m_sources.sheetSource());
}
