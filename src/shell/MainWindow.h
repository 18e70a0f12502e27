#pragma once

#include "browser/PlatformHomePage.h"
#include "gui/MainWindowPageList.h"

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

// A form class as a value: its meta-object names it, Create makes one with the given owner.
struct FormClass {
    const QMetaObject *meta = nullptr;
    std::function<QWidget *(QWidget *owner)> create;
    QString className() const { return QString::fromLatin1(meta->className()); }
};

template <class TForm> FormClass formClassOf()
{
    return {&TForm::staticMetaObject, [](QWidget *owner) -> QWidget * { return new TForm(owner); }};
}

// The hidden tab page that stands for one page of the main window.
class PageTab : public QWidget
{
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

// One opened page of the main window.
struct MainWindowPage {
    int pageNo = 1;
    QString pageName; // "pageTab_" + the form's class name; also the tab page's object name
    QString pageCaption;
    QPointer<PageTab> pageTab;
    QPointer<QWidget> pageForm;
    QString pageFormName;
};

// Whether the desktop shows a tray icon, the only way back to a hidden main window. Many Linux desktops show
// none (GNOME without an extension, a bare window manager); there the window stays minimized instead.
bool trayIconReachable();

// The application's main form: title bar with the dealer's names, the home page as its only page, the
// automatic-publishing indicator, and a tray icon that it hides into instead of closing. It shows the
// session's account and hands the session to its pages and to the import sources.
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

    template <class TForm> void openPage(QPointer<TForm> &fm, QWidget *owner)
    {
        QPointer<QWidget> form = fm.data();
        openPage(formClassOf<TForm>(), form, owner);
        fm = qobject_cast<TForm *>(form.data());
    }
    void openPage(const FormClass &formClass, QPointer<QWidget> &fm, QWidget *owner);
    MainWindowPage findPage(const QString &formName);
    void setFocusForm(PTFrmPageList aPTFrmPageList);
    void closePageOfForm(PageTab *pageTab);
    void closePageOfForm(QWidget *form);
    void closeTabOfForm(const QString &formClassName);
    void closePageAndChooseSource(QWidget *form);

    // The pages open now, in the order they were opened.
    const QList<PTFrmPageList> &pages() const { return *m_pageList; }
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
    void pageTabChanged();
    void closePageTab();
    void pageTabDoubleClicked();

  protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    void preparePagesAndIndicators();
    void showUserAndHomePage();
    void releasePages();
    void closePageOfClass(const QString &formClassName);
    void showAutoPublishFailure(const QString &text);
    void dropFirstEntry(const std::function<bool(const MainWindowPage &)> &matches);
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
    // The window's pages; none once the window is going, so pages that go with it drop nothing.
    QList<PTFrmPageList> *m_pageList = nullptr;
    PTFrmPageList aPTFrmPageList = nullptr;
    bool m_canChange = false;
};
