#pragma once

#include "gui/uBaseForm.h"
#include "platform/winapi/Messages.h"

#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
namespace Ui
{
class FrmBrowserForm;
}

// Sent to the home page when the popup closes; LParam points at a TCopyDataStruct holding the call text
// (dwData characters, cbData bytes of UTF-16, lpData the text), valid only during the call.
constexpr int WM_BROWSERCALLBACK = WM_USER + 1005;

// The modeless browser window that page script of the home page opens; at most one exists at a time. When it
// closes it calls back into callbackTarget (the home page), as its page asked.
class TfrmBrowserForm : public TFrmBaseForm
{
    Q_OBJECT
  public:
    TfrmBrowserForm(QWidget *owner, const QString &fUrl, const QString &fParamJson, QWidget *callbackTarget = nullptr);
    ~TfrmBrowserForm() override;

    const QString Url;
    const QString ParamJson;

    QString CallBackFuncName() const { return FCallBackFuncName; }
    void SetCallBackFuncName(const QString &value) { FCallBackFuncName = value; }
    QString CallBackFuncParams() const { return FCallBackFuncParams; }
    void SetCallBackFuncParams(const QString &value) { FCallBackFuncParams = value; }

    QString StartAddress() const; // the address the browser loads when it has been made; empty for none

    void reject() override; // Esc does not close the window

  signals:
    // The window is closing; it is freed once its browser has gone.
    void Closing();

  protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private slots:
    void FormShow();
    void Timer1Timer();
    void Chromium1AfterCreated();

  private:
    void FormCreate();
    void FormCloseQuery();
    void FormClose();

    std::unique_ptr<Ui::FrmBrowserForm> ui;
    QTimer *Timer1 = nullptr;
    QString FCallBackFuncName;
    QString FCallBackFuncParams;
    const HWND FCallbackTarget;
};
