#pragma once

#include "core/PlatformRequests.h"
#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class Session;
class ProgramBody;
namespace Ui
{
class LoginWindow;
}

// The user name as the login endpoint expects it: its UTF-8 bytes URL-encoded, letters, digits and
// @ ! $ ' ( ) * - . _ unchanged, a space as "+", every other byte as "%" and two upper-case hex digits.
QString urlEncodeUserName(const QString &userName);

// Makes the user's short date, long date and time formats the ones the program formats and parses with,
// writing only those that differ and broadcasting the change when one was written. True when one was.
bool applyRegionalFormats();

// The first window of the program: version check, then the dealer signs in to the platform. Ends with
// Accepted only through a successful login, which fills in the session's account. An early end of the
// program from here tells the program body it was handed.
class LoginWindow : public QDialog
{
    Q_OBJECT
  public:
    LoginWindow(Session &session, ProgramBody &program, QWidget *owner = nullptr);
    ~LoginWindow() override;

    // Shows the certification page modally; true when it ended with OK. custNo is not used.
    bool platformCertification(const QString &custNo);

  private slots:
    void loadSavedLogin();
    void checkVersionsThenLogin();
    void signIn();
    void userNameKeyPressed();
    void passwordKeyPressed();
    void autoLoginToggled();
    void cancelAutoLogin();
    void openRegistration();
    void countDownAutoLogin();

  protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void login();
    // Takes the platform's answer: signs the session in and ends with OK, or the refusal to show.
    Outcome finishSignIn(const QString &userName, const QString &password, const RequestReply &answer);
    void stopCountDown();
    void closeIfProgramEnded();
    // The early end of the program: the sign-in stops here.
    Outcome endProgram();

    std::unique_ptr<Ui::LoginWindow> ui;
    Session &m_session;
    ProgramBody &m_program;
    QTimer *timerAutoLoginCountDown = nullptr;
    int m_countDown = 5; // seconds left of the automatic login
};
