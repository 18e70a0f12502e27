/*
 * Reads the registration page's JSON report into a user name and password. RegistrationPage opens
 * the logon page maximized, and its takeReport fills the public fields, which are meant to be read
 * after OK.
 */
#include "browser/RegistrationPage.h"

#include "ui_RegistrationPage.h"

#include <QJsonDocument>
#include <QJsonObject>

bool readRegistrationReport(const QString &payload, QString &userName, QString &password)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonValue name = document.object().value(QStringLiteral("UserName"));
    const QJsonValue reported = document.object().value(QStringLiteral("PassWord"));
    // Both members are checked before either output is written. {"UserName":"a","PassWord":5}
    // therefore returns false and leaves both outputs unchanged.
    if (!name.isString() || !reported.isString())
        return false;
    userName = name.toString();
    password = reported.toString();
    return true;
}

RegistrationPage::RegistrationPage(QWidget *owner)
    : BrowserReportForm(owner, QStringLiteral("/web/home/logon?CallBackVeltro=1")), ui(new Ui::RegistrationPage)
{
    ui->setupUi(this);
    attachBrowser(ui->browserView);
    setWindowState(Qt::WindowMaximized);
}

RegistrationPage::~RegistrationPage()
{
    delete ui;
}

// Without both values the login form has nothing to fill in, so such a report does not end the form.
bool RegistrationPage::takeReport(const QString &payload)
{
    return readRegistrationReport(payload, registerUserName, registerPassword);
}
