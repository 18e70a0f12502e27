#pragma once

#include "browser/BrowserReportForm.h"

#include <QPointer>
#include <QString>

namespace Ui
{
class RegistrationPage;
}

// Reads the registration page's report: a JSON object whose "UserName" and "PassWord" are texts. False,
// with both outputs untouched, when the text is not such an object.
bool readRegistrationReport(const QString &payload, QString &userName, QString &password);

// The platform's account registration page; after OK the registered account's name and password.
class RegistrationPage : public BrowserReportForm
{
    Q_OBJECT
  public:
    explicit RegistrationPage(QWidget *owner);
    ~RegistrationPage() override;

    QString registerUserName;
    QString registerPassword;

  protected:
    bool takeReport(const QString &payload) override;

  private:
    Ui::RegistrationPage *ui;
};
