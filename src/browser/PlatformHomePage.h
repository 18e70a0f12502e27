#pragma once

#include "browser/BrowserPopup.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BrowserStarter;

class Session;
namespace Ui
{
class PlatformHomePage;
}

// The platform's home page, the main window's page "首页". After the page's first load it signs the dealer
// in with the program's own login (the session's user name and password); page script opens the popup window through
// jsextension.openform.
class PlatformHomePage : public QWidget
{
    Q_OBJECT
  public:
    explicit PlatformHomePage(Session &session, QWidget *owner = nullptr);
    ~PlatformHomePage() override;

    // The popup window while it is open (not closing), else none.
    BrowserPopup *popup() const { return m_popup.data(); }

    // Opens the popup window; dropped without a message while one is open.
    void openPublicForm(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                        const QString &pageCallbackName, const QString &pageCallbackParameters);

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private slots:
    void loadingStateChanged();
    void browserClosing();
    void browserGone();
    void runPopupCallback(const QString &callText);

  private:
    void prepareLoginAddress();

    std::unique_ptr<Ui::PlatformHomePage> ui;
    Session &m_session;
    BrowserStarter *browserStarter = nullptr;
    bool m_loadFinished = false;
    bool m_canClose = false;
    QPointer<BrowserPopup> m_popup;
};
