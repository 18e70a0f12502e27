// The main window's page book: one entry per opened page, each with a hidden tab sheet.
#include "shell/MainWindow.h"

#include "platform/base/Abort.h"
#include "ui_MainWindow.h"

#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace
{

// A tab sheet's object name is this prefix followed by the form's class name.
const QString TabSheetPrefix = QStringLiteral("pageTab_");

// The class-name part of a page or tab sheet name.
QString PageClassName(const QString &pageName)
{
    // Cuts by prefix length without checking the prefix: "pageTab_Orders" gives "Orders", and a
    // name shorter than the prefix gives an empty string.
    return pageName.mid(TabSheetPrefix.size());
}

bool SameClassIgnoringCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Suspends the window's drawing while pages are rearranged, and resumes it in every case.
class DrawingLock
{
  public:
    // Saving the earlier state lets locks nest: SetFocusForm's lock inside BaseOpenMDIForm's lock
    // restores false, and the outer lock then restores the original setting.
    explicit DrawingLock(QWidget *window) : m_window(window), m_wasEnabled(window->updatesEnabled())
    {
        m_window->setUpdatesEnabled(false);
    }
    ~DrawingLock() { m_window->setUpdatesEnabled(m_wasEnabled); }

  private:
    QWidget *m_window;
    bool m_wasEnabled;
};

QMdiSubWindow *SubWindowOf(QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

} // namespace

// When a page of this class is already listed, SearchMDIForm has just focused it and nothing new
// is made. Otherwise the form goes into a frameless, maximized sub-window, gets a hidden tab named
// by prefix and class, and is appended to PageList.
void MainWindow::BaseOpenMDIForm(const FormClass &formClass, QPointer<QWidget> &fm, QWidget *owner)
{
    DrawingLock lock(this);
    const QString className = formClass.ClassName();
    if (!SearchMDIForm(className).Page_Name.isEmpty())
        return;

    QWidget *form = formClass.Create(owner);
    fm = form;
    QMdiSubWindow *subWindow = ui->mdiArea->addSubWindow(form, Qt::SubWindow | Qt::FramelessWindowHint);
    // When the form dies, its sub-window follows later and its page entry is dropped by class
    // name.
    connect(form, &QObject::destroyed, subWindow, &QObject::deleteLater);
    connect(form, &QObject::destroyed, this, [this, className] { ChildFormDestroy(className); });
    subWindow->showMaximized();

    auto *tab = new PageTab(ui->pageTabs);
    tab->setObjectName(TabSheetPrefix + className);
    {
        // Blocked so that pageTabChanged does not react to the new current tab before its entry is
        // in PageList.
        const QSignalBlocker blocker(ui->pageTabs);
        const int index = ui->pageTabs->addTab(tab, form->windowTitle());
        ui->pageTabs->setTabVisible(index, false);
        ui->pageTabs->setCurrentIndex(index);
    }

    auto *entry = new MainWindowPage;
    entry->Page_No = 1;
    entry->Page_Name = tab->objectName();
    entry->Page_Caption = form->windowTitle();
    entry->Page_Tab = tab;
    entry->Page_Form = form;
    entry->Page_FormName = className;
    PageList->append(entry);
}

// Returns a copy of the matching entry, or one with an empty Page_Name when there is none or
// PageList is null; each match is also focused on the way.
MainWindowPage MainWindow::SearchMDIForm(const QString &sFormName)
{
    MainWindowPage result;
    if (!PageList)
        return result;
    // Every entry is visited; when several match, the last one wins.
    for (PTFrmPageList entry : std::as_const(*PageList)) {
        if (PageClassName(entry->Page_Name) == sFormName) {
            result = *entry;
            SetFocusForm(entry);
        }
    }
    return result;
}

// Records the entry as active, shows, raises, maximizes and activates its sub-window, then selects
// its tab with signals blocked so pageTabChanged is not re-entered.
void MainWindow::SetFocusForm(PTFrmPageList entry)
{
    DrawingLock lock(this);
    aPTFrmPageList = entry;
    QWidget *form = entry->Page_Form;
    if (QMdiSubWindow *subWindow = SubWindowOf(form)) {
        if (!subWindow->isVisible())
            subWindow->show();
        if (!form->isVisible())
            form->show();
        subWindow->raise();
        subWindow->showMaximized();
        ui->mdiArea->setActiveSubWindow(subWindow);
        form->setFocus();
    }
    if (entry->Page_Tab) {
        const QSignalBlocker blocker(ui->pageTabs);
        ui->pageTabs->setCurrentWidget(entry->Page_Tab);
    }
}

void MainWindow::pageTabChanged()
{
    // CanChange stops re-entry while a page is being focused; the scope guard sets it back on
    // every exit.
    if (!CanChange || !PageList)
        return;
    CanChange = false;
    const auto restore = qScopeGuard([this] { CanChange = true; });
    const QWidget *active = ui->pageTabs->currentWidget();
    for (PTFrmPageList entry : std::as_const(*PageList)) {
        if (active && entry->Page_Name == active->objectName())
            SetFocusForm(entry);
    }
}

void MainWindow::closePageTab()
{
    RunHandler([&] {
        const int index = ui->pageTabs->currentIndex();
        const QString caption = ui->pageTabs->tabText(index);
        // The home page's title and the other fixed caption are never closed from here.
        if (index >= 0 && caption != QStringLiteral("首页") && caption != QStringLiteral("发布配件"))
            CloseTabSheet(qobject_cast<PageTab *>(ui->pageTabs->currentWidget()));
    });
}

void MainWindow::pageTabDoubleClicked()
{
    RunHandler([&] {
        if (ui->pageTabs->currentIndex() >= 0)
            CloseTabSheet(qobject_cast<PageTab *>(ui->pageTabs->currentWidget()));
    });
}

// Pages of the two protected classes stay. Otherwise the first entry carrying the tab's name is
// removed, its tab deleted, and its sub-window deleted (taking the form along as a child), or the
// bare form when it has no sub-window.
void MainWindow::CloseTabSheet(PageTab *pageTab)
{
    if (!pageTab || !PageList)
        return;
    const QString className = PageClassName(pageTab->objectName());
    if (SameClassIgnoringCase(className, "PlatformHomePage") || SameClassIgnoringCase(className, "SourceChooser"))
        return;
    for (qsizetype i = 0; i < PageList->size(); ++i) {
        PTFrmPageList entry = PageList->at(i);
        if (entry->Page_Name != pageTab->objectName())
            continue;
        // The entry leaves the list before anything is deleted, so the destroyed handler that
        // deleting the form triggers finds no entry left to drop.
        PageList->removeAt(i);
        if (aPTFrmPageList == entry)
            aPTFrmPageList = nullptr;
        delete entry->Page_Tab.data();
        if (QMdiSubWindow *subWindow = SubWindowOf(entry->Page_Form))
            delete subWindow;
        else
            delete entry->Page_Form.data();
        delete entry;
        break;
    }
    // With signals blocked, selecting the last tab does not focus anything, so its page is focused
    // explicitly through SearchMDIForm.
    if (ui->pageTabs->count() > 0) {
        const QSignalBlocker blocker(ui->pageTabs);
        ui->pageTabs->setCurrentIndex(ui->pageTabs->count() - 1);
        SearchMDIForm(PageClassName(ui->pageTabs->currentWidget()->objectName()));
    }
}

void MainWindow::CloseTabSheet(QWidget *aForm)
{
    if (aForm)
        CloseTabSheetOfClass(QString::fromLatin1(aForm->metaObject()->className()));
}

// A page's form is gone (its class name travels along, the object no longer knows it).
void MainWindow::ChildFormDestroy(const QString &formClassName)
{
    CloseTabSheetOfClass(formClassName);
}

void MainWindow::CloseTabSheetOfClass(const QString &formClassName)
{
    if (!PageList)
        return;
    if (SameClassIgnoringCase(formClassName, "PlatformHomePage") || SameClassIgnoringCase(formClassName, "SourceChooser"))
        return;
    // Unlike the tab-based close, this path frees only the tab and the entry, never the form.
    DropFirstEntry([&](const MainWindowPage &entry) { return entry.Page_FormName == formClassName; });
}

// Drops the first entry that matches and frees its tab sheet; the form itself is left to whoever frees it.
void MainWindow::DropFirstEntry(const std::function<bool(const MainWindowPage &)> &matches)
{
    // PageList must be non-null; every caller checks it first.
    for (qsizetype i = 0; i < PageList->size(); ++i) {
        PTFrmPageList entry = PageList->at(i);
        if (!matches(*entry))
            continue;
        delete entry->Page_Tab.data();
        PageList->removeAt(i);
        if (aPTFrmPageList == entry)
            aPTFrmPageList = nullptr;
        delete entry;
        return;
    }
}

// Drops the entry of this exact form object; only the home page class is exempt here, not
// SourceChooser.
void MainWindow::BaseCloseTabSheetToSourceChooser(QWidget *aForm)
{
    if (!PageList || !aForm)
        return;
    if (SameClassIgnoringCase(QString::fromLatin1(aForm->metaObject()->className()), "PlatformHomePage"))
        return;
    DropFirstEntry([&](const MainWindowPage &entry) { return entry.Page_Form == aForm; });
}
