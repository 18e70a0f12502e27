#include "browser/uVantrelCertification.h"

#include "ui_FrmVantrelCertification.h"

TFrmVantrelCertification::TFrmVantrelCertification(QWidget *owner)
    : TBrowserReportForm(owner, QStringLiteral("/web/home/authPage?CallBackVeltro=1")),
      ui(new Ui::FrmVantrelCertification)
{
    ui->setupUi(this);
    AttachBrowser(ui->ChromiumWindow1);
}

TFrmVantrelCertification::~TFrmVantrelCertification()
{
    delete ui;
}

// The report itself is the news; it carries nothing the form keeps.
bool TFrmVantrelCertification::TakeReport(const QString &payload)
{
    Q_UNUSED(payload)
    return true;
}
