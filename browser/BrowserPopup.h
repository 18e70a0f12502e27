#pragma once

#include "gui/BaseDialog.h"

#include <QString>

#include <memory>

class BrowserStarter;
namespace Ui
{
class BrowserPopup;
}

// The modeless browser window that page script of the home page opens; at most one exists at a time. When it
// closes it asks the home page to run the call its page named (callbackRequested).
class BrowserPopup : public BaseDialog
{
    Q_OBJECT
  public:
    BrowserPopup(QWidget *owner, const QString &fUrl, const QString &fParamJson);
    ~BrowserPopup() override;

    const QString Url;
    const QString ParamJson;

    QString CallBackFuncName() const { return m_callBackFuncName; }
    void SetCallBackFuncName(const QString &value) { m_callBackFuncName = value; }
    QString CallBackFuncParams() const { return m_callBackFuncParams; }
    void SetCallBackFuncParams(const QString &value) { m_callBackFuncParams = value; }

    QString StartAddress() const; // the address the browser loads when it has been made; empty for none

    void reject() override; // Esc does not close the window

  signals:
    // The window is closing; it is freed once its browser has gone.
    void Closing();
    // The window is closing and its page named a call to run in the page that opened it: callText is that
    // call as script. Emitted before Closing.
    void callbackRequested(const QString &callText);

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private:
    void FormCreate();
    void FormCloseQuery();
    void FormClose();

    std::unique_ptr<Ui::BrowserPopup> ui;
    BrowserStarter *browserStarter = nullptr;
    QString m_callBackFuncName;
    QString m_callBackFuncParams;
};
