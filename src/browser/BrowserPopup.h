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
    BrowserPopup(QWidget *owner, const QString &address, const QString &parameters);
    ~BrowserPopup() override;

    const QString url;
    const QString paramJson;

    QString pageCallbackName() const { return m_pageCallbackName; }
    void setPageCallbackName(const QString &value) { m_pageCallbackName = value; }
    QString pageCallbackParameters() const { return m_pageCallbackParameters; }
    void setPageCallbackParameters(const QString &value) { m_pageCallbackParameters = value; }

    QString startAddress() const; // the address the browser loads when it has been made; empty for none

    void reject() override; // Esc does not close the window

  signals:
    // The window is closing; it is freed once its browser has gone.
    void closing();
    // The window is closing and its page named a call to run in the page that opened it: callText is that
    // call as script. Emitted before Closing.
    void callbackRequested(const QString &callText);

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private:
    void prepareStartAddress();
    void requestCallback();
    void formClose();

    std::unique_ptr<Ui::BrowserPopup> ui;
    BrowserStarter *browserStarter = nullptr;
    QString m_pageCallbackName;
    QString m_pageCallbackParameters;
};
