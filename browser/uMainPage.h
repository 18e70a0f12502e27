#pragma once

#include "browser/uBrowserForm.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;

class Session;
namespace Ui
{
class FrmMainPage;
}

// The platform's home page, the main window's page "首页". After the page's first load it signs the dealer
// in with the program's own login (the session's user name and password); page script opens the popup window through
// jsextension.openform.
class TFrmMainPage : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrmMainPage(Session &session, QWidget *owner = nullptr);
    ~TFrmMainPage() override;

    // The popup window while it is open (not closing), else none.
    TfrmBrowserForm *Popup() const { return FPopup.data(); }

    // Opens the popup window; dropped without a message while one is open.
    void OpenPublicForm(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                        const QString &callBackFuncName, const QString &callBackFuncParams);

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

  private slots:
    void FormShow();
    void Timer1Timer();
    void Chromium1LoadingStateChange();
    void Chromium1Close();
    void Chromium1BeforeClose();
    void runPopupCallback(const QString &callText);

  private:
    void FormCreate();

    std::unique_ptr<Ui::FrmMainPage> ui;
    Session &m_session;
    QTimer *Timer1 = nullptr;
    bool FLoadFinished = false;
    bool FCanClose = false;
    QPointer<TfrmBrowserForm> FPopup;
};
