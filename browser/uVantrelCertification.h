#pragma once

#include "browser/BrowserReportForm.h"

#include <QPointer>
#include <QString>

namespace Ui
{
class FrmVantrelCertification;
}

// The platform's shop certification page; OK once the page reported that the certification was sent.
class TFrmVantrelCertification : public TBrowserReportForm
{
    Q_OBJECT
  public:
    explicit TFrmVantrelCertification(QWidget *owner);
    ~TFrmVantrelCertification() override;

    QString CertificationShopNo;

  protected:
    bool TakeReport(const QString &payload) override;

  private:
    Ui::FrmVantrelCertification *ui;
};
