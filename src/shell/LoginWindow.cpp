#include "shell/LoginWindow.h"

#include "ui_LoginWindow.h"

#include "browser/CertificationPage.h"
#include "browser/RegistrationPage.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/ReplyEnvelope.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "gui/BaseDialog.h"
#include "platform/net/MultipartForm.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PasswordChar.h"
#include "platform/widgets/Regional.h"
#include "shell/ProgramBody.h"
#include "shell/VersionCheck.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <memory>

// The login's pictures live in a static library, so they are registered by hand, once.
static void initLoginResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(login);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace
{

const QString Caption = QStringLiteral("提示");
const QString InReview = QStringLiteral("您的认证已经提交审核，待审核通过之后方可登录，请稍后重试！");

// A refusal of the platform: one warning box, then the sign-in ends.
Outcome refusal(const QString &text)
{
    return Outcome::message(text, Caption, MessageIcon::Warning);
}

} // namespace

QString urlEncodeUserName(const QString &userName)
{
    static const QByteArray unchanged = QByteArrayLiteral("@!$'()*-._");
    QString result;
    for (const char c : userName.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            unchanged.contains(c))
            result += QLatin1Char(c);
        else if (byte == ' ')
            result += u'+';
        else
            result += u'%' + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    }
    return result;
}

bool applyRegionalFormats()
{
    const std::pair<RegionalFormat, QString> formats[] = {
        {RegionalFormat::ShortDate, QStringLiteral("yyyy-MM-dd")},
        {RegionalFormat::LongDate, QStringLiteral("yyyy'年'M'月'd'日'")},
        {RegionalFormat::Time, QStringLiteral("HH:mm:ss")},
    };
    bool changed = false;
    for (const auto &[item, format] : formats) {
        if (regionalFormat(item) != format) {
            setRegionalFormat(item, format);
            changed = true;
        }
    }
    if (changed)
        broadcastSettingChange();
    return changed;
}

LoginWindow::LoginWindow(Session &session, ProgramBody &program, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::LoginWindow>()), m_session(session), m_program(program)
{
    initLoginResources();
    ui->setupUi(this);
    // A fixed-size window with only the close button: no minimise or maximise. Without CustomizeWindowHint the
    // window manager is given the default buttons instead.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFormFont(this, songTiFont(16));
    setPasswordChar(ui->passwordEdit, u'*');
    ui->autoLoginCountDownLabel->setVisible(false);
    ui->cancelAutoLoginLabel->setVisible(false);

    timerAutoLoginCountDown = new QTimer(this);
    timerAutoLoginCountDown->setObjectName(QStringLiteral("timerAutoLoginCountDown"));
    timerAutoLoginCountDown->setInterval(1000);

    connect(ui->loginButton, &QPushButton::clicked, this, &LoginWindow::signIn);
    connect(ui->userNameEdit, &QLineEdit::returnPressed, this, &LoginWindow::userNameKeyPressed);
    connect(ui->passwordEdit, &QLineEdit::returnPressed, this, &LoginWindow::passwordKeyPressed);
    // Like a click of the dealer, a tick set from code runs the handler too.
    connect(ui->autoLoginCheck, &QCheckBox::toggled, this, &LoginWindow::autoLoginToggled);
    connect(ui->autoRunCheck, &QCheckBox::toggled, this, &LoginWindow::autoLoginToggled);
    connect(timerAutoLoginCountDown, &QTimer::timeout, this, &LoginWindow::countDownAutoLogin);
    ui->cancelAutoLoginLabel->installEventFilter(this);
    ui->platformRegisterLabel->installEventFilter(this);

    loadSavedLogin();
}

LoginWindow::~LoginWindow()
{
    // A request still running is cancelled while the whole form is there: what the busy window gives back
    // (enabled, focus) and the end of the checks must not meet a form half taken apart.
    qDeleteAll(findChildren<BackgroundTask *>(Qt::FindDirectChildrenOnly));
}

void LoginWindow::loadSavedLogin()
{
    m_countDown = 5;
    const LoginSettings stored = LoginSettings::load();
    ui->userNameEdit->setText(stored.userName);
    ui->autoLoginCheck->setChecked(stored.autoLogin);
    ui->autoRunCheck->setChecked(stored.autoRun);
    if (stored.autoLogin || stored.savePassword) {
        ui->rememberPasswordCheck->setChecked(true);
        ui->passwordEdit->setText(stored.password);
    }
}

void LoginWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    checkVersionsThenLogin();
}

void LoginWindow::checkVersionsThenLogin()
{
    // The checks ask the platform while the login waits, painting but taking no input; what the login does
    // when shown follows them, and a program they told to end closes the login however they ended.
    checkVersionsAtLogin(
        this, m_program,
        [this] {
            if (ui->userNameEdit->text().trimmed().isEmpty()) {
                ui->userNameEdit->setFocus();
                return;
            }
            if (ui->passwordEdit->text().trimmed().isEmpty()) {
                ui->passwordEdit->setFocus();
                return;
            }
            ui->loginButton->setFocus();
            if (ui->autoLoginCheck->isChecked()) {
                ui->autoLoginCountDownLabel->setVisible(true);
                ui->cancelAutoLoginLabel->setVisible(true);
                timerAutoLoginCountDown->start();
            }
        },
        [this] { closeIfProgramEnded(); });
}

void LoginWindow::countDownAutoLogin()
{
    if (m_countDown < 2) {
        --m_countDown;
        signIn();
        return;
    }
    --m_countDown;
    ui->autoLoginCountDownLabel->setText(QString::number(m_countDown) + QStringLiteral("秒后自动登录..."));
}

void LoginWindow::stopCountDown()
{
    timerAutoLoginCountDown->stop();
    ui->autoLoginCountDownLabel->setVisible(false);
    ui->cancelAutoLoginLabel->setVisible(false);
}

void LoginWindow::cancelAutoLogin()
{
    stopCountDown();
}

void LoginWindow::autoLoginToggled()
{
    // Logging in automatically needs the password, so it is remembered while that box is ticked.
    if (ui->autoLoginCheck->isChecked()) {
        ui->rememberPasswordCheck->setChecked(true);
        ui->rememberPasswordCheck->setEnabled(false);
    } else {
        ui->rememberPasswordCheck->setEnabled(true);
    }
}

void LoginWindow::userNameKeyPressed()
{
    if (!ui->userNameEdit->text().trimmed().isEmpty())
        ui->passwordEdit->setFocus();
}

void LoginWindow::passwordKeyPressed()
{
    if (!ui->passwordEdit->text().trimmed().isEmpty())
        signIn();
}

void LoginWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in an edit is handled by the edit; on the focused button it logs in.
        if (focusWidget() == ui->loginButton)
            signIn();
        return;
    case Qt::Key_Escape: return; // the login closes only through its close button
    default: QDialog::keyPressEvent(event);
    }
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->cancelAutoLoginLabel) {
            cancelAutoLogin();
            return true;
        }
        if (watched == ui->platformRegisterLabel) {
            openRegistration();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::openRegistration()
{
    auto form = std::make_unique<RegistrationPage>(this);
    form->setWindowState(Qt::WindowMaximized);
    if (form->exec() == QDialog::Accepted) {
        ui->userNameEdit->setText(form->registerUserName);
        ui->passwordEdit->setText(form->registerPassword);
    }
}

bool LoginWindow::platformCertification(const QString &custNo)
{
    Q_UNUSED(custNo);
    auto form = std::make_unique<CertificationPage>(this);
    form->setWindowState(Qt::WindowMaximized);
    return form->exec() == QDialog::Accepted;
}

void LoginWindow::signIn()
{
    // One sign-in at a time: while one waits for its answer the window takes no input, and a tick of the
    // countdown or a key sent from code must not start a second.
    if (BusyWindow::isBusy(this))
        return;
    login();
    closeIfProgramEnded();
}

void LoginWindow::closeIfProgramEnded()
{
    // A modal run ends when the application is told to end; the close waits until the run has started.
    if (m_program.terminated())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// The early end of the program from the login: the browser runtime goes first, then the application.
Outcome LoginWindow::endProgram()
{
    m_program.freeBrowserRuntime();
    m_program.terminate();
    return Outcome::stop();
}

void LoginWindow::login()
{
    stopCountDown();
    const QString userName = ui->userNameEdit->text().trimmed();
    const QString password = ui->passwordEdit->text().trimmed();
    if (userName.isEmpty()) {
        showMessage(QStringLiteral("用户名不能为空！"));
        return;
    }
    if (password.isEmpty()) {
        showMessage(QStringLiteral("密码不能为空！"));
        return;
    }

    // Set before the request: the rest of the program formats and parses dates and times with them.
    applyRegionalFormats();

    auto form = std::make_shared<std::unique_ptr<MultipartForm>>(std::make_unique<MultipartForm>());
    (*form)->addFormField(QStringLiteral("username"), urlEncodeUserName(userName));
    (*form)->addFormField(QStringLiteral("password"), password);
    const QString url = platformBaseUrl() + QStringLiteral("/uploadtool/cust/loginSubmit");
    // The request runs off the GUI thread while the login waits for it; the answer is handled back here.
    runWhileBusy<RequestReply>(
        this,
        [form, url](const BackgroundTask::CancelCheck &cancelled) {
            return postMultipartForm(url, std::move(*form), cancelled);
        },
        [this, userName, password](const RequestReply &answer) {
            // A silent stop of the request ends the sign-in with it.
            if (stoppedSilently(answer))
                return;
            // However the answer ends the sign-in, a program told to end closes the login afterwards.
            const auto closeIfTerminated = qScopeGuard([this] { closeIfProgramEnded(); });
            carryOn(finishSignIn(userName, password, answer), this);
        });
}

Outcome LoginWindow::finishSignIn(const QString &userName, const QString &password, const RequestReply &answer)
{
    // A request that fails tells the dealer why; the window stays as it is, so "登录" can be pressed again.
    if (!answer.goesOn())
        return refusal(loginRequestFailedText(failureText(answer)));
    const QByteArray &response = *answer;

    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(response).trimmed().toUtf8());
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QStringLiteral("success")))
        return refusal(QStringLiteral("登录失败！"));
    if (!isEnvelopeSuccess(reply))
        return refusal(envelopeMessageOr(reply, QStringLiteral("请检查用户名或者密码是否正确！")));
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    if (!reply.value(QStringLiteral("data")).isObject() || !data.contains(QStringLiteral("shopno")) ||
        !data.contains(QStringLiteral("custno")))
        return refusal(QStringLiteral("获取登录信息失败！"));
    const QString custNo = jsonValueText(data.value(QStringLiteral("custno")));
    if (custNo.isEmpty())
        return refusal(QStringLiteral("客户信息为空，您的注册信息有误，请于软件供应商联系！"));

    const QString custName = jsonValueText(data.value(QStringLiteral("custname")));
    m_session.setCustomer(custNo, custName);

    const QString shopNo = jsonValueText(data.value(QStringLiteral("shopno")));
    if (shopNo.isEmpty()) {
        const QString applyShopState = jsonValueText(data.value(QStringLiteral("applyshopstate")));
        if (applyShopState == QStringLiteral("1"))
            return refusal(InReview);
        if (applyShopState == QStringLiteral("3")) {
            showMessage(this, QStringLiteral("您的认证未通过审核，您本次不能登录！"), Caption, MessageIcon::Warning);
            return endProgram();
        }
        if (!askYesNo(this, QStringLiteral("您尚未认证，您需要现在去认证吗?"), Caption, MessageIcon::Warning))
            return endProgram();
        if (platformCertification(custNo))
            return refusal(InReview);
        showMessage(this, QStringLiteral("您尚未认证或认证失败，本次不能登录！"), Caption, MessageIcon::Warning);
        return endProgram();
    }

    m_session.signIn({custNo, custName, shopNo, userName, password});

    LoginSettings saved;
    saved.userName = userName;
    saved.autoLogin = ui->autoLoginCheck->isChecked();
    saved.savePassword = ui->rememberPasswordCheck->isChecked();
    saved.autoRun = ui->autoRunCheck->isChecked();
    saved.password = saved.savePassword ? password : QString();
    saved.save(); // sets the start with the desktop session too
    accept();
    return Outcome::goOn();
}
