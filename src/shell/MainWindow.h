#pragma once

#include "browser/PlatformHomePage.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class Session;
class AutoPublishRunner;
class ErpConnection;
class NewOrderChannel;
class ProgramBody;
namespace Ui
{
class MainWindow;
}

// Whether the desktop shows a tray icon, the only way back to a hidden main window. Many Linux desktops show
// none (GNOME without an extension, a bare window manager); there the window stays minimized instead.
bool trayIconReachable();

// The application's main form: title bar with the dealer's names, the home page below it, the
// automatic-publishing indicator, and a tray icon that it hides into instead of closing. It shows the
// session's account and hands the session to the home page and to the import sources.
class MainWindow : public QMainWindow
{
    Q_OBJECT
  public:
    // program: the program body, told when the dealer ends the program. noticeChannel: the program's
    // new-order channel, connected each time the window is shown; none in a window that hears of no orders.
    MainWindow(Session &session, ProgramBody &program, QWidget *parent = nullptr,
               NewOrderChannel *noticeChannel = nullptr);
    ~MainWindow() override;

    // Answers whether a tray icon can be reached instead of trayIconReachable (tests); empty asks the desktop.
    void setTrayIconReachable(std::function<bool()> reachable) { m_trayIconReachable = std::move(reachable); }

    // The program's publisher, made with the window and freed with it; the window hands it to the import
    // sources.
    AutoPublishRunner *autoPublisher() const { return m_autoPublisher.get(); }
    // The program's ERP connection, made by the program body after the window and handed to it then; the
    // window hands it to the import sources. None until then.
    void setErpConnection(ErpConnection *erpConnection);
    ErpConnection *erpConnection() const;

    // The home page while it is open.
    PlatformHomePage *homePage() const { return m_homePage.data(); }

  public slots:
    // Shows or hides the automatic-publishing indicator; it follows the publisher's running state.
    void showPublishingIndicator(bool shown);
    void restoreFromTray();
    void hideToTray();
    void hideIfMinimized();
    void askAndExit();
    void choosePartsSource();
    void stopAutoPublishFromMain();
    void showMyMessages();

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    void prepareIndicators();
    void showUserAndHomePage();
    void showHomePage();
    void releasePages();
    void showAutoPublishFailure(const QString &text);
    void closeBrowsersThen(std::function<void()> next);

    std::unique_ptr<Ui::MainWindow> ui;
    Session &m_session;
    ProgramBody &m_program;
    std::function<bool()> m_trayIconReachable;
    NewOrderChannel *m_noticeChannel;
    QPointer<PlatformHomePage> m_homePage;
    // Owns the publishing thread; declared after ui, so it goes while the indicator still exists.
    std::unique_ptr<AutoPublishRunner> m_autoPublisher;
    QPointer<ErpConnection> m_erpConnection;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QMenu *userMenu = nullptr;
};
