// The main window's page book: one entry per opened page, each with a hidden tab page.
#include "shell/MainWindow.h"

#include "platform/widgets/RunHandler.h"
#include "ui_MainWindow.h"

#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace
{

// Each tab page's object name is this prefix followed by the form's class name, and page entries
// are found again by that name.
const QString PageTabPrefix = QStringLiteral("pageTab_");

// The class-name part of a page or tab page name.
QString pageClassName(const QString &pageName)
{
    // Drops the first eight characters, whatever they are: "pageTab_SourceChooser" gives
    // "SourceChooser".
    return pageName.mid(PageTabPrefix.size());
}

bool sameClassIgnoringCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Suspends the window's drawing while pages are rearranged, and resumes it in every case.
class DrawingLock
{
  public:
    // The earlier state is kept, so nested locks restore correctly: openPage locks, then findPage
    // reaches setFocusForm, which locks again; the inner lock finds drawing already off and leaves
    // it off.
    explicit DrawingLock(QWidget *window) : m_window(window), m_wasEnabled(window->updatesEnabled())
    {
        m_window->setUpdatesEnabled(false);
    }
    ~DrawingLock() { m_window->setUpdatesEnabled(m_wasEnabled); }

  private:
    QWidget *m_window;
    bool m_wasEnabled;
};

QMdiSubWindow *subWindowOf(QWidget *form)
{
    // A form added to the MDI area has its QMdiSubWindow frame as parent; a null form or any other
    // parent gives null.
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

} // namespace

void MainWindow::openPage(const FormClass &formClass, QPointer<QWidget> &fm, QWidget *owner)
{
    DrawingLock lock(this);
    const QString className = formClass.className();
    // When a page of this class is already open, findPage has just brought it to the front; fm is
    // then left as it was.
    if (!findPage(className).pageName.isEmpty())
        return;

    QWidget *form = formClass.create(owner);
    fm = form;
    QMdiSubWindow *subWindow = ui->mdiArea->addSubWindow(form, Qt::SubWindow | Qt::FramelessWindowHint);
    // When the form goes by other means, its frame goes later and its entry is dropped by class
    // name.
    connect(form, &QObject::destroyed, subWindow, &QObject::deleteLater);
    connect(form, &QObject::destroyed, this, [this, className] { closeTabOfForm(className); });
    subWindow->showMaximized();

    auto *tab = new PageTab(ui->pageTabs);
    tab->setObjectName(PageTabPrefix + className);
    {
        // No tab-change signal goes out while the tab is added and made current, before its entry
        // exists.
        const QSignalBlocker blocker(ui->pageTabs);
        const int index = ui->pageTabs->addTab(tab, form->windowTitle());
        // The tab stays hidden: the tab widget serves only as an index of open pages.
        ui->pageTabs->setTabVisible(index, false);
        ui->pageTabs->setCurrentIndex(index);
    }

    auto *entry = new MainWindowPage;
    entry->pageNo = 1;
    entry->pageName = tab->objectName();
    entry->pageCaption = form->windowTitle();
    entry->pageTab = tab;
    entry->pageForm = form;
    entry->pageFormName = className;
    m_pageList->append(entry);
}

MainWindowPage MainWindow::findPage(const QString &formName)
{
    // A copy of the matching entry; an empty pageName means no page of that class is open.
    MainWindowPage result;
    if (!m_pageList)
        return result;
    // Every entry is visited; when several match, the last one wins.
    for (PTFrmPageList entry : std::as_const(*m_pageList)) {
        if (pageClassName(entry->pageName) == formName) {
            result = *entry;
            setFocusForm(entry);
        }
    }
    return result;
}

void MainWindow::setFocusForm(PTFrmPageList entry)
{
    DrawingLock lock(this);
    // Marks the entry as the current page, then brings its frame to the front maximized and makes
    // it the MDI area's active window.
    aPTFrmPageList = entry;
    QWidget *form = entry->pageForm;
    if (QMdiSubWindow *subWindow = subWindowOf(form)) {
        if (!subWindow->isVisible())
            subWindow->show();
        if (!form->isVisible())
            form->show();
        subWindow->raise();
        subWindow->showMaximized();
        ui->mdiArea->setActiveSubWindow(subWindow);
        form->setFocus();
    }
    if (entry->pageTab) {
        const QSignalBlocker blocker(ui->pageTabs);
        ui->pageTabs->setCurrentWidget(entry->pageTab);
    }
}

void MainWindow::pageTabChanged()
{
    if (!m_canChange || !m_pageList)
        return;
    // Stops re-entry while focusing runs; the scope guard lets changes in again however the
    // handler ends.
    m_canChange = false;
    const auto restore = qScopeGuard([this] { m_canChange = true; });
    const QWidget *active = ui->pageTabs->currentWidget();
    for (PTFrmPageList entry : std::as_const(*m_pageList)) {
        if (active && entry->pageName == active->objectName())
            setFocusForm(entry);
    }
}

void MainWindow::closePageTab()
{
    runHandler([&] {
        const int index = ui->pageTabs->currentIndex();
        const QString caption = ui->pageTabs->tabText(index);
        // An index of -1 means no tab; the home page and the publishing page are never closed from
        // here.
        if (index >= 0 && caption != QStringLiteral("首页") && caption != QStringLiteral("发布配件"))
            closePageOfForm(qobject_cast<PageTab *>(ui->pageTabs->currentWidget()));
    });
}

void MainWindow::pageTabDoubleClicked()
{
    runHandler([&] {
        if (ui->pageTabs->currentIndex() >= 0)
            closePageOfForm(qobject_cast<PageTab *>(ui->pageTabs->currentWidget()));
    });
}

void MainWindow::closePageOfForm(PageTab *pageTab)
{
    if (!pageTab || !m_pageList)
        return;
    // Pages of the home page and the source chooser stay open whatever tab is given.
    const QString className = pageClassName(pageTab->objectName());
    if (sameClassIgnoringCase(className, "PlatformHomePage") || sameClassIgnoringCase(className, "SourceChooser"))
        return;
    for (qsizetype i = 0; i < m_pageList->size(); ++i) {
        PTFrmPageList entry = m_pageList->at(i);
        if (entry->pageName != pageTab->objectName())
            continue;
        // The entry leaves the list first, so the form's destroyed handler finds no entry of it
        // left to drop.
        m_pageList->removeAt(i);
        if (aPTFrmPageList == entry)
            aPTFrmPageList = nullptr;
        delete entry->pageTab.data();
        // Deleting the frame also deletes the form inside it.
        if (QMdiSubWindow *subWindow = subWindowOf(entry->pageForm))
            delete subWindow;
        else
            delete entry->pageForm.data();
        delete entry;
        break;
    }
    // The last tab becomes current and its page is focused through findPage; signals are blocked,
    // so pageTabChanged does not focus it a second time.
    if (ui->pageTabs->count() > 0) {
        const QSignalBlocker blocker(ui->pageTabs);
        ui->pageTabs->setCurrentIndex(ui->pageTabs->count() - 1);
        findPage(pageClassName(ui->pageTabs->currentWidget()->objectName()));
    }
}

void MainWindow::closePageOfForm(QWidget *form)
{
    if (form)
        closePageOfClass(QString::fromLatin1(form->metaObject()->className()));
}

// A page's form is gone (its class name travels along, the object no longer knows it).
void MainWindow::closeTabOfForm(const QString &formClassName)
{
    closePageOfClass(formClassName);
}

void MainWindow::closePageOfClass(const QString &formClassName)
{
    if (!m_pageList)
        return;
    if (sameClassIgnoringCase(formClassName, "PlatformHomePage") ||
        sameClassIgnoringCase(formClassName, "SourceChooser"))
        return;
    // Only the first entry of that class is dropped, even if several share it.
    dropFirstEntry([&](const MainWindowPage &entry) { return entry.pageFormName == formClassName; });
}

// Drops the first entry that matches and frees its tab page; the form itself is left to whoever frees it.
void MainWindow::dropFirstEntry(const std::function<bool(const MainWindowPage &)> &matches)
{
    for (qsizetype i = 0; i < m_pageList->size(); ++i) {
        PTFrmPageList entry = m_pageList->at(i);
        if (!matches(*entry))
            continue;
        // The tab page is freed before the entry leaves the list; the entry itself is freed last.
        delete entry->pageTab.data();
        m_pageList->removeAt(i);
        if (aPTFrmPageList == entry)
            aPTFrmPageList = nullptr;
        delete entry;
        return;
    }
}

void MainWindow::closePageAndChooseSource(QWidget *form)
{
    if (!m_pageList || !form)
        return;
    if (sameClassIgnoringCase(QString::fromLatin1(form->metaObject()->className()), "PlatformHomePage"))
        return;
    // Matches by the form object itself rather than by its class, so a page whose class is shared
    // drops only this form's entry.
    dropFirstEntry([&](const MainWindowPage &entry) { return entry.pageForm == form; });
}
