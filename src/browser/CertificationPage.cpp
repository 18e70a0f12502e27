#include "browser/CertificationPage.h"

#include "ui_CertificationPage.h"

CertificationPage::CertificationPage(QWidget *owner)
    : BrowserReportForm(owner, QStringLiteral("/web/home/authPage?CallBackVeltro=1")), ui(new Ui::CertificationPage)
{
    ui->setupUi(this);
    attachBrowser(ui->browserView);
}

CertificationPage::~CertificationPage()
{
    delete ui;
}

// The report itself is the news; it carries nothing the form keeps.
bool CertificationPage::takeReport(const QString &payload)
{
    Q_UNUSED(payload)
    return true;
}
