#pragma once

#include "browser/BrowserReportForm.h"

#include <QPointer>
#include <QString>

namespace Ui
{
class CertificationPage;
}

// The platform's shop certification page; OK once the page reported that the certification was sent.
class CertificationPage : public BrowserReportForm
{
    Q_OBJECT
  public:
    explicit CertificationPage(QWidget *owner);
    ~CertificationPage() override;

    QString certificationShopNo;

  protected:
    bool takeReport(const QString &payload) override;

  private:
    Ui::CertificationPage *ui;
};
