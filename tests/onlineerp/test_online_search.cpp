// The online ERP search form against the simulated service: its company and warehouse lists, the parts
// request's fields, paging, the rows in the grid and in the work database, the replies it refuses, and the
// state report after an upload.

#include "OnlineErpTestKit.h"
#include "core/OnlineErpService.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ComboValues.h"
#include "publishing/OnlineErpSearchForm.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <optional>
#include <utility>

namespace
{
const QString PartsPath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");

// Messages by their first line: a failed request adds its reason on the next.
QStringList firstLines(const QStringList &texts)
{
    QStringList lines;
    for (const QString &text : texts)
        lines << text.section(u'\n', 0, 0);
    return lines;
}

QLineEdit *edit(QWidget *form, const char *name)
{
    return child<QLineEdit>(form, name);
}

PartsGrid *grid(QWidget *form)
{
    return child<PartsGrid>(form, "partsView");
}

// Shows the form and waits for its lists.
[[nodiscard]] bool show(QWidget &form)
{
    form.show();
    return waitUntilIdle(&form);
}

// Presses "开始查询" and waits for the page.
[[nodiscard]] bool search(QWidget *form)
{
    child<QAbstractButton>(form, "startSearchButton")->click();
    return waitUntilIdle(form);
}

// Searches and selects P0003, P0001 and P0002, in that order.
[[nodiscard]] bool searchAndSelectThree(QWidget *form)
{
    if (!search(form))
        return false;
    grid(form)->selectRow(2);
    grid(form)->selectRow(0);
    grid(form)->selectRow(1);
    return true;
}

// Page count, range, total, then the buttons First, Prev, Next, Last as 0/1.
QString pagingState(QWidget *form)
{
    QString buttons;
    for (const char *name : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
        buttons += child<QAbstractButton>(form, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return edit(form, "pageCountEdit")->text() + u'|' + edit(form, "curRowNoRegionEdit")->text() + u'|' +
           edit(form, "rowCountEdit")->text() + u'|' + buttons;
}

int workRows(const QString &file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(QStringLiteral("select count(*), count(QelSyncState) from PartsInfo"), db);
        if (query.next() && query.value(1).toInt() == 0) // the state columns are never written
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return count;
}
// Another program's connection writing to the work database: the form's reads go through, its writes wait for
// it (SQLite's busy wait, five seconds by default) until release.
class WorkDatabaseHold
{
  public:
    explicit WorkDatabaseHold(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hold"));
        db.setDatabaseName(file);
        // The file exists and has a table, so that there is something to lock.
        m_held = db.open() && QSqlQuery(QStringLiteral("create table if not exists Other (X TEXT)"), db).isActive() &&
                 QSqlQuery(QStringLiteral("begin immediate"), db).isActive();
    }
    ~WorkDatabaseHold()
    {
        release();
        QSqlDatabase::removeDatabase(QStringLiteral("hold"));
    }
    bool held() const { return m_held; }
    void release()
    {
        if (std::exchange(m_held, false))
            QSqlQuery(QStringLiteral("commit"), QSqlDatabase::database(QStringLiteral("hold")));
    }

  private:
    bool m_held = false;
};

bool hasPartsTable(const QString &file)
{
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("table"));
        db.setDatabaseName(file);
        found = db.open() && db.tables().contains(QStringLiteral("PartsInfo"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("table"));
    return found;
}
} // namespace

class TestOnlineSearch : public QObject
{
    Q_OBJECT

  private slots:
    void sourceLists()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        auto *price = child<QComboBox>(&form, "priceFromCombo");
        auto *stock = child<QComboBox>(&form, "stockFromCombo");
        QCOMPARE(comboItems(price), (QStringList{QStringLiteral("演示总公司"), QStringLiteral("演示分公司")}));
        QCOMPARE(comboValues(price), (QStringList{QStringLiteral("C01"), QStringLiteral("C02")}));
        QCOMPARE(comboItems(stock),
                 (QStringList{QStringLiteral("全部仓库总数量"), QStringLiteral("总仓"), QStringLiteral("门店仓")}));
        QCOMPARE(stock->currentIndex(), 0);
        const QList<SimRequest> stockRequests = env.sim().requests(QStringLiteral("Other/getStockInfo.do"));
        QCOMPARE(stockRequests.size(), 1);
        QCOMPARE(stockRequests.first().query, QStringLiteral("wexelno=A001"));
        QCOMPARE(formFieldsOf(stockRequests.first()), QStringList{QStringLiteral("compno=C01[utf8]")});
        QVERIFY(QFile::exists(env.filePath(QStringLiteral("Data.db"))));

        // The dealer picks another company: only its warehouses, the first one selected.
        price->setCurrentIndex(1);
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(comboItems(stock), QStringList{QStringLiteral("分公司仓库")});
        QCOMPARE(*comboValueOf(stock), QStringLiteral("K03"));
    }

    void companyListProblems_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("stockRequests");
        QTest::addColumn<QStringList>("stockItems");
        QTest::addColumn<QStringList>("messages"); // their first lines
        QTest::addColumn<QString>("reason");       // the second line of the message, when there is one
        const QStringList allStock{"全部仓库总数量", "总仓", "门店仓"};
        const QStringList listFailed{"读取澄远账号的公司和仓库列表失败！"};
        QTest::newRow("empty reply: lists stop")
            << 200 << QByteArray("  ") << 0 << QStringList{"全部仓库总数量"} << QStringList{} << QString();
        QTest::newRow("empty array") << 200 << QByteArray("[]") << 1 << allStock << QStringList{} << QString();
        QTest::newRow("request fails: no company, said once")
            << 500 << QByteArray("x") << 1 << allStock << listFailed << "HTTP/1.1 500 Internal Server Error";
        // A list that cannot be read is said like a failed request; the warehouses still come.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>维护中</html>") << 1 << allStock << listFailed
                                  << "在线ERP服务的回复无法识别";
        QTest::newRow("an object, not a list")
            << 200 << QByteArray(R"({"root":[]})") << 1 << allStock << listFailed << "在线ERP服务的回复无法识别";
        QTest::newRow("refused with msg") << 200 << QByteArray(R"({"success":false,"msg":"账号已过期"})") << 1
                                          << allStock << listFailed << "账号已过期";
        QTest::newRow("success as text, no msg")
            << 200 << QByteArray(R"({"success":"true"})") << 1 << allStock << listFailed << "未说明原因";
    }
    void companyListProblems()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, stockRequests);
        QFETCH(QStringList, stockItems);
        QFETCH(QStringList, messages);
        QFETCH(QString, reason);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        env.sim().setReply(QStringLiteral("Company/getallcompany.do"), jsonReply(reply, status));
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QCOMPARE(firstLines(env.boxes.texts()), messages);
        if (!messages.isEmpty()) {
            QCOMPARE(env.boxes.texts().first().section(u'\n', 1), reason);
            QCOMPARE(env.boxes.calls().first().caption, QStringLiteral("提示"));
            QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Warning);
        }
        env.boxes.clear();
        const QList<SimRequest> requests = env.sim().requests(QStringLiteral("Other/getStockInfo.do"));
        QCOMPARE(requests.size(), stockRequests);
        if (stockRequests)
            QCOMPARE(formFieldsOf(requests.first()), QStringList{QStringLiteral("compno=[utf8]")});
        QCOMPARE(comboItems(child<QComboBox>(&form, "stockFromCombo")), stockItems);
        if (stockRequests == 0) {
            QVERIFY(search(&form));
            QCOMPARE(env.boxes.texts(), QStringList{QStringLiteral("库存来源不能为空！")});
        }
    }

    // A warehouse list that cannot be read, at the start and after a company change: said with its reason,
    // and the form stays usable (the companies are there, a later pick fills the list).
    void stockListProblems_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reason");
        QTest::newRow("request fails") << 500 << QByteArray("x") << "HTTP/1.1 500 Internal Server Error";
        QTest::newRow("not JSON") << 200 << QByteArray("Service Unavailable") << "在线ERP服务的回复无法识别";
        QTest::newRow("a bare list") << 200 << QByteArray(R"([{"stockname":"总仓","stockno":"K01"}])")
                                     << "在线ERP服务的回复无法识别";
        QTest::newRow("root not a list") << 200 << QByteArray(R"({"success":true,"root":{"stockno":"K01"}})")
                                         << "在线ERP服务的回复无法识别";
        QTest::newRow("refused with msg")
            << 200 << QByteArray(R"({"success":false,"msg":"无权查看仓库","root":[]})") << "无权查看仓库";
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","root":[]})") << "未说明原因";
    }
    void stockListProblems()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, reason);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        const QString stockPath = QStringLiteral("Other/getStockInfo.do");
        env.sim().setReply(stockPath, jsonReply(reply, status));
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        auto *price = child<QComboBox>(&form, "priceFromCombo");
        auto *stock = child<QComboBox>(&form, "stockFromCombo");
        QCOMPARE(env.boxes.texts(), QStringList{QStringLiteral("读取澄远账号的公司和仓库列表失败！\n") + reason});
        QCOMPARE(comboValues(price), (QStringList{QStringLiteral("C01"), QStringLiteral("C02")}));
        QCOMPARE(comboItems(stock), QStringList{QStringLiteral("全部仓库总数量")});

        env.boxes.clear();
        price->setCurrentIndex(1);
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(env.boxes.texts(), QStringList{QStringLiteral("读取澄远账号的仓库列表失败！\n") + reason});
        QCOMPARE(env.boxes.calls().first().caption, QStringLiteral("提示"));
        QVERIFY(comboItems(stock).isEmpty());

        env.sim().resetReplies();
        env.boxes.clear();
        price->setCurrentIndex(0);
        QVERIFY(waitUntilIdle(&form));
        QVERIFY(env.boxes.texts().isEmpty());
        QCOMPARE(comboItems(stock), (QStringList{QStringLiteral("总仓"), QStringLiteral("门店仓")}));
        QVERIFY(search(&form));
        QVERIFY(env.boxes.texts().isEmpty());
        QCOMPARE(grid(&form)->rowCount(), 50);
    }

    void requestFieldsAndPaging()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        edit(&form, "partNameEdit")->setText(QStringLiteral("   "));
        edit(&form, "partUniversalModeEdit")->setText(QStringLiteral(" 通用 "));
        edit(&form, "pageIndexEdit")->setText(QStringLiteral(""));
        edit(&form, "perPageRowCountEdit")->setText(QStringLiteral(""));
        comboSelectValue(child<QComboBox>(&form, "syncStateCombo"), QStringLiteral("4"));
        QVERIFY(search(&form));
        QVERIFY(env.boxes.texts().isEmpty());
        QCOMPARE(formFieldsOf(env.sim().requests(PartsPath).last()),
                 (QStringList{QStringLiteral("qelsyncstate=4[utf8]"), QStringLiteral("partuniversalmode =通用[utf8]"),
                              QStringLiteral("stockno="), QStringLiteral("compno=C01"), QStringLiteral("start=0"),
                              QStringLiteral("limit=50")}));
        QCOMPARE(edit(&form, "pageIndexEdit")->text(), QStringLiteral("1"));
        QCOMPARE(edit(&form, "perPageRowCountEdit")->text(), QStringLiteral("50"));
        edit(&form, "partUniversalModeEdit")->clear();
        comboSelectValue(child<QComboBox>(&form, "syncStateCombo"), QStringLiteral("-1"));
        QVERIFY(search(&form));
        QCOMPARE(pagingState(&form), QStringLiteral("3|1--50|120|0011"));
        QCOMPARE(grid(&form)->footerText(1), QStringLiteral("记录数：120"));
        child<QAbstractButton>(&form, "lastPageButton")->click();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(formFieldsOf(env.sim().requests(PartsPath).last()).mid(2),
                 (QStringList{QStringLiteral("start=100"), QStringLiteral("limit=50")}));
        QCOMPARE(pagingState(&form), QStringLiteral("3|101--120|120|1111"));
        QCOMPARE(grid(&form)->rowCount(), 20);
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("PartNo")).toString(), QStringLiteral("P0101"));
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("未同步"));
        // Every row shown was appended to the work database: 50 + 50 + 20, the state columns left empty.
        QCOMPARE(workRows(env.filePath(QStringLiteral("Data.db"))), 120);
    }

    // Unlike the ERP database forms, the selection box and its tip change only through the box and the clear
    // action: picks in the grid and a new page leave them as they are.
    void selectionKeptByTheBox()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        auto *selectAll = child<QCheckBox>(&form, "selectAllCheck");
        auto *tip = child<QLabel>(&form, "selectTipLabel");
        QVERIFY(searchAndSelectThree(&form));
        QCOMPARE(grid(&form)->selectedCount(), 3);
        QCOMPARE(tip->text(), QStringLiteral("已选中0条记录"));

        selectAll->click();
        QCOMPARE(grid(&form)->selectedCount(), 50);
        QCOMPARE(tip->text(), QStringLiteral("已选中50条记录"));
        child<QAbstractButton>(&form, "nextPageButton")->click();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("PartNo")).toString(), QStringLiteral("P0051"));
        QVERIFY(selectAll->isChecked());
        QCOMPARE(tip->text(), QStringLiteral("已选中50条记录"));

        child<QAbstractButton>(&form, "clearSearchButton")->click();
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(tip->text(), QStringLiteral("已选中0条记录"));
    }

    // The online ERP has no field mapping: its panel lacks the mapping button and the source-kind fields, and
    // its clear button clears.
    void noFieldMapping()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(waitUntilIdle(&form)); // the work database is prepared
        QCOMPARE(form.objectName(), QStringLiteral("OnlineErpSearchForm"));
        for (const char *name : {"fieldConfigButton", "actFieldConfig", "erpProductEdit", "programVersionEdit"})
            QVERIFY2(!form.findChild<QObject *>(QLatin1String(name)), name);
        auto *clear = child<QAbstractButton>(&form, "clearSearchButton");
        QCOMPARE(clear->text(), QStringLiteral("清除条件"));
        edit(&form, "partNoEdit")->setText(QStringLiteral("A1"));
        clear->click();
        QCOMPARE(edit(&form, "partNoEdit")->text(), QString());
    }

    void refusedReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("refused with msg")
            << 200 << QByteArray(R"({"success":false,"msg":"账号已停用","root":[]})") << QStringList{"账号已停用"};
        QTest::newRow("refused, empty msg")
            << 200 << QByteArray(R"({"success":false,"msg":"","root":[]})") << QStringList{"数据查询失败！"};
        QTest::newRow("no root") << 200 << QByteArray(R"({"success":true,"total":1})") << QStringList{"数据查询失败！"};
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","total":0,"root":[]})")
                                         << QStringList{"数据查询失败！"};
        QTest::newRow("not JSON") << 200 << QByteArray("<html/>") << QStringList{"数据查询失败！"};
        QTest::newRow("request fails: empty page, and why") << 500 << QByteArray("x") << QStringList{"数据查询失败！"};
    }
    void refusedReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, messages);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QVERIFY(search(&form));
        QCOMPARE(grid(&form)->rowCount(), 50);
        env.sim().setReply(PartsPath, jsonReply(reply, status));
        QVERIFY(search(&form));
        QCOMPARE(firstLines(env.boxes.texts()), messages);
        for (const MessageBoxCall &call : env.boxes.calls()) {
            QCOMPARE(call.caption, QStringLiteral("提示"));
            if (status == 200) // a reply the service turned down is a warning
                QCOMPARE(call.icon, MessageIcon::Warning);
        }
        QCOMPARE(grid(&form)->rowCount(), 0);
        if (status != 200) // the failed request's page is shown empty
            QCOMPARE(pagingState(&form), QStringLiteral("0|1--0|0|0000"));
    }

    // A value of the page that does not convert stops the page there with the default error box: the rows
    // before it stay in the grid and in the work database, the paging fields keep the earlier search's.
    // A page reply's total is read by its text; one that is not an integer stops with the default error, and a
    // reply the service turned down is refused with its text.
    void partsPageReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("total");
        QTest::newRow("total as text") << QByteArray(R"({"success":true,"total":"7","root":[{}]})") << ""
                                       << "" << qint64(7);
        QTest::newRow("no total: the rows") << QByteArray(R"({"success":true,"root":[{},{}]})") << ""
                                            << "" << qint64(2);
        QTest::newRow("total not an integer")
            << QByteArray(R"({"success":true,"total":"7x","root":[]})") << "'7x' is not a valid integer value"
            << "" << qint64(0);
        QTest::newRow("total with a trailing blank")
            << QByteArray(R"({"success":true,"total":"7 ","root":[]})") << "'7 ' is not a valid integer value"
            << "" << qint64(0);
        QTest::newRow("refused") << QByteArray(R"({"success":false,"msg":"会话已过期","total":"x","root":[]})") << ""
                                 << "会话已过期" << qint64(0);
    }
    void partsPageReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, refusal);
        const Result<OnlinePartsPage> page = readPartsPage(body);
        if (!error.isEmpty()) {
            QCOMPARE(page.outcome(), Outcome::defaultError(error));
            return;
        }
        if (!refusal.isEmpty()) {
            QCOMPARE(page.outcome(), Outcome::message(refusal, QStringLiteral("提示"), MessageIcon::Warning));
            return;
        }
        QVERIFY(page.goesOn());
        QTEST(page->total, "total");
    }

    void rowThatDoesNotConvert_data()
    {
        QTest::addColumn<QByteArray>("badPart");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock amount")
            << QByteArray(R"({"rowno":2,"partno":"B2","stockamount":"12x","partsInfoExpandPrice":{"saleprice1":1}})")
            << "'12x' is not a valid floating point value";
        QTest::newRow("a price")
            << QByteArray(
                   R"({"rowno":2,"partno":"B2","stockamount":1,"partsInfoExpandPrice":{"saleprice1":1,"saleprice3":"abc"}})")
            << "'abc' is not a valid floating point value";
        QTest::newRow("row number")
            << QByteArray(R"({"rowno":"2a","partno":"B2","stockamount":1,"partsInfoExpandPrice":{"saleprice1":1}})")
            << "'2a' is not a valid integer value";
    }

    void rowThatDoesNotConvert()
    {
        QFETCH(QByteArray, badPart);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QVERIFY(search(&form));
        const QString before = pagingState(&form);
        const int rowsBefore = workRows(env.filePath(QStringLiteral("Data.db")));
        env.sim().setReply(
            PartsPath,
            jsonReply(
                R"({"success":true,"total":3,"root":[{"rowno":1,"partno":"B1","stockamount":1,"partsInfoExpandPrice":{"saleprice1":1}},)" +
                    badPart + R"(,{"rowno":3,"partno":"B3","stockamount":1,"partsInfoExpandPrice":{"saleprice1":1}}]})",
                200));
        QVERIFY(search(&form));
        QCOMPARE(env.boxes.calls().size(), 1);
        QTEST(env.boxes.calls().first().text, "message");
        QCOMPARE(env.boxes.calls().first().caption, QCoreApplication::applicationName());
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Error);
        QCOMPARE(grid(&form)->rowCount(), 1);
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("PartNo")).toString(), QStringLiteral("B1"));
        QCOMPARE(workRows(env.filePath(QStringLiteral("Data.db"))), rowsBefore + 1);
        QCOMPARE(pagingState(&form), before);
    }

    // A source left empty refuses the search with its own warning and the focus on its list; nothing is asked.
    void emptySourceRefused_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock") << "stockFromCombo"
                               << "库存来源不能为空！";
        QTest::newRow("price") << "priceFromCombo"
                               << "价格来源不能为空！";
    }

    void emptySourceRefused()
    {
        QFETCH(QString, list);
        QFETCH(QString, message);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QApplication::setActiveWindow(&form);
        auto *combo = child<QComboBox>(&form, list.toLatin1().constData());
        comboSelectIndex(combo, -1);
        edit(&form, "pageIndexEdit")->clear();
        QVERIFY(search(&form));
        QCOMPARE(env.boxes.texts(), QStringList{message});
        QCOMPARE(env.boxes.calls().first().caption, QStringLiteral("提示"));
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Warning);
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        QVERIFY(env.sim().requests(PartsPath).isEmpty());
        // Refused before the paging fields are read: an empty page field stays empty.
        QCOMPARE(edit(&form, "pageIndexEdit")->text(), QString());
    }

    // A work database that cannot take the page's rows: said with the default error box and the driver's words
    // when the form opens (which opens all the same, with its lists) and again by each search, which then
    // asks the service for nothing.
    void workDatabaseUnusable_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("boxesAtOpening");
        QTest::addColumn<QString>("searchSays");
        QTest::newRow("a folder in the file's place")
            << true << 1 << "unable to open database file Error opening database";
        QTest::newRow("a table of another shape") << false << 0 << "no such column: RowNo Unable to execute statement";
    }

    void workDatabaseUnusable()
    {
        QFETCH(bool, folder);
        QFETCH(int, boxesAtOpening);
        QFETCH(QString, searchSays);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        const QString dataFile = env.filePath(QStringLiteral("Data.db"));
        if (folder) {
            QVERIFY(QDir().mkpath(dataFile));
        } else {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shape"));
                db.setDatabaseName(dataFile);
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(QStringLiteral("create table PartsInfo (Foo TEXT)"), db).isActive());
            }
            QSqlDatabase::removeDatabase(QStringLiteral("shape"));
        }
        OnlineErpSearchForm form(testSession());
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(env.boxes.calls().size(), boxesAtOpening);
        // Said before the lists are asked for.
        QVERIFY(env.sim().requests(QStringLiteral("Company/getallcompany.do")).isEmpty());
        QVERIFY(show(form));
        QCOMPARE(comboItems(child<QComboBox>(&form, "priceFromCombo")).size(), 2);
        env.boxes.clear();
        QVERIFY(search(&form));
        QCOMPARE(env.boxes.calls().size(), 1);
        QCOMPARE(env.boxes.calls().first().caption, QCoreApplication::applicationName());
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Error);
        QTEST(env.boxes.calls().first().text, "searchSays");
        QVERIFY(env.sim().requests(PartsPath).isEmpty());
        QCOMPARE(grid(&form)->rowCount(), 0);
    }

    // While another connection writes to the work database, the form waits for it off the GUI thread: the
    // GUI thread goes on (this test runs on it), the form takes no input, and what follows the work database
    // comes only once it is free: the lists at the opening, the page of a search. Closing the form while its
    // table or the page's rows wait for it returns without waiting for them, and they are stored all the same.
    void workDatabaseHeld_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("opening") << "open";
        QTest::newRow("closing while the table is made") << "open, close";
        QTest::newRow("a search") << "search";
        QTest::newRow("closing while the page is stored") << "close";
    }
    void workDatabaseHeld()
    {
        QFETCH(QString, step);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        const QString dataFile = env.filePath(QStringLiteral("Data.db"));
        const QString companies = QStringLiteral("Company/getallcompany.do");
        std::optional<WorkDatabaseHold> hold;
        const bool opening = step.startsWith(QLatin1String("open"));
        if (opening)
            hold.emplace(dataFile);
        auto form = std::make_unique<OnlineErpSearchForm>(testSession());
        form->show();
        if (opening) {
            QVERIFY(hold->held());
            QTest::qWait(200);
            QVERIFY(BusyWindow::isBusy(form.get()));
            QVERIFY(env.sim().requests(companies).isEmpty());
            QVERIFY(!hasPartsTable(dataFile));
            if (step.endsWith(QLatin1String("close"))) {
                form->close();
                form.reset();
                hold->release();
                QVERIFY(QTest::qWaitFor([&] { return hasPartsTable(dataFile); }, 10000));
                QTest::qWait(200);
                QVERIFY(env.sim().requests(companies).isEmpty());
                QVERIFY2(env.boxes.texts().isEmpty(), qPrintable(env.boxes.texts().join(u'|')));
                return;
            }
            hold->release();
            QVERIFY(waitUntilIdle(form.get()));
            QVERIFY(hasPartsTable(dataFile));
            QCOMPARE(env.sim().requests(companies).size(), 1);
            QCOMPARE(comboItems(child<QComboBox>(form.get(), "priceFromCombo")).size(), 2);
            QVERIFY2(env.boxes.texts().isEmpty(), qPrintable(env.boxes.texts().join(u'|')));
            return;
        }
        QVERIFY(waitUntilIdle(form.get()));
        hold.emplace(dataFile);
        QVERIFY(hold->held());
        const int rowsBefore = workRows(dataFile);
        child<QAbstractButton>(form.get(), "startSearchButton")->click();
        // The page is asked for: the check of the work database only reads. Its rows wait to be written.
        QVERIFY(QTest::qWaitFor([&] { return !env.sim().requests(PartsPath).isEmpty(); }, 10000));
        QTest::qWait(200);
        QVERIFY(BusyWindow::isBusy(form.get()));
        QCOMPARE(grid(form.get())->rowCount(), 0);
        QCOMPARE(workRows(dataFile), rowsBefore);
        if (step == QLatin1String("close")) {
            form->close();
            form.reset();
            // Had the closing waited for the rows, they would have given up on the held database by now.
            hold->release();
            QVERIFY(QTest::qWaitFor([&] { return workRows(dataFile) == rowsBefore + 50; }, 10000));
            QTest::qWait(200);
        } else {
            hold->release();
            QVERIFY(waitUntilIdle(form.get()));
            QCOMPARE(grid(form.get())->rowCount(), 50);
            QCOMPARE(workRows(dataFile), rowsBefore + 50);
        }
        QVERIFY2(env.boxes.texts().isEmpty(), qPrintable(env.boxes.texts().join(u'|')));
        QCOMPARE(env.sim().requests(PartsPath).size(), 1);
    }

    void noAccountAddress()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        OnlineErpSearchForm form(testSession());
        QVERIFY(waitUntilIdle(&form)); // the work database is prepared
        QVERIFY(search(&form));
        QCOMPARE(env.boxes.texts(),
                 QStringList{QStringLiteral("无法连接澄远账号，请重新验证澄远账号、用户名及密码失败！")});
        QVERIFY(env.sim().requests(PartsPath).isEmpty());
    }

    // While a request runs the form takes no input: neither "开始查询" nor Enter sends another request. The
    // dealer closes it: it goes within a few seconds, its request with it, and nothing of what would have
    // followed the answer happens afterwards (no message, no further request, no crash).
    void closingWhileARequestHangs_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("path");
        QTest::newRow("companies at the start") << "open"
                                                << "Company/getallcompany.do";
        QTest::newRow("warehouses at the start") << "open"
                                                 << "Other/getStockInfo.do";
        QTest::newRow("warehouses of another company") << "company"
                                                       << "Other/getStockInfo.do";
        QTest::newRow("a page of parts") << "search" << PartsPath;
        QTest::newRow("state report after an upload") << "report"
                                                      << "PartsInfo/updateQelSyncState.do";
    }
    void closingWhileARequestHangs()
    {
        QFETCH(QString, step);
        QFETCH(QString, path);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        auto form = std::make_unique<OnlineErpSearchForm>(testSession());
        if (step != QLatin1String("open"))
            QVERIFY(show(*form));
        if (step == QLatin1String("report")) {
            QVERIFY(search(form.get()));
            grid(form.get())->selectRow(0);
        }
        const qsizetype before = env.sim().requests(path).size();
        SimReply hang;
        hang.hang = true;
        env.sim().setReply(path, hang);
        if (step == QLatin1String("open"))
            form->show();
        else if (step == QLatin1String("company"))
            child<QComboBox>(form.get(), "priceFromCombo")->setCurrentIndex(1);
        else if (step == QLatin1String("search"))
            child<QAbstractButton>(form.get(), "startSearchButton")->click();
        else
            form->reportUploadedParts(std::nullopt, 1);
        QVERIFY(QTest::qWaitFor([&] { return env.sim().requests(path).size() > before; }, 10000));

        QVERIFY(!form->isEnabled());
        const qsizetype sent = env.sim().requests().size();
        child<QAbstractButton>(form.get(), "startSearchButton")->click();
        QTest::keyClick(edit(form.get(), "partNoEdit"), Qt::Key_Return);
        QTest::qWait(200);
        QCOMPARE(env.sim().requests().size(), sent);

        QElapsedTimer closing;
        closing.start();
        form->close();
        form.reset(); // as the source chooser frees the form it ran
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        QTest::qWait(300);
        QVERIFY2(env.boxes.texts().isEmpty(), qPrintable(env.boxes.texts().join(u'|')));
        QCOMPARE(env.sim().requests().size(), sent);
    }

    // After an upload every marked row's state goes to the service, one request per row in selection order;
    // a row the platform listed as failed is neither marked nor reported.
    void stateReport()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QVERIFY(searchAndSelectThree(&form));
        form.reportUploadedParts(QJsonArray{QJsonObject{{QStringLiteral("partno"), QStringLiteral("P0001")}}}, 1);
        QVERIFY(waitUntilIdle(&form));
        const QList<SimRequest> reports = env.sim().requests(QStringLiteral("PartsInfo/updateQelSyncState.do"));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0].query, QStringLiteral("wexelno=A001"));
        QCOMPARE(formFieldsOf(reports[0]),
                 (QStringList{QStringLiteral("partno=P0003[utf8]"), QStringLiteral("qelsyncstate=2")}));
        QCOMPARE(formFieldsOf(reports[1]).first(), QStringLiteral("partno=P0002[utf8]"));
        QCOMPARE(grid(&form)->fieldValue(1, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("已上架"));
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("未同步"));
    }

    // The account reaches the service as typed in every request of the form: the lists, the search and the
    // state report after an upload, which the service then shows for that account.
    void accountInEveryAddress_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("ampersand") << "A&1";
        QTest::newRow("hash") << "A#1";
        QTest::newRow("blank") << "A 1";
        QTest::newRow("Chinese") << "澄远一号";
    }
    void accountInEveryAddress()
    {
        QFETCH(QString, account);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn(account);
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        comboSelectValue(child<QComboBox>(&form, "syncStateCombo"), QStringLiteral("-1"));
        QVERIFY(search(&form));
        grid(&form)->selectRow(0);
        form.reportUploadedParts(std::nullopt, 1);
        QVERIFY(waitUntilIdle(&form));
        QVERIFY(search(&form));
        QVERIFY(env.boxes.texts().isEmpty());
        QCOMPARE(grid(&form)->fieldValue(0, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("已上架"));
        const QStringList paths{"Company/getallcompany.do", "Other/getStockInfo.do", PartsPath,
                                "PartsInfo/updateQelSyncState.do"};
        for (const QString &path : paths) {
            const QList<SimRequest> requests = env.sim().requests(path);
            QVERIFY2(!requests.isEmpty(), qPrintable(path));
            for (const SimRequest &request : requests)
                QCOMPARE(simQueryValue(request, QStringLiteral("wexelno")), account);
        }
    }

    // A state the service did not store stays off the grid: the row keeps the state it had, and after the
    // upload's summary the dealer is told once how many and the first reason. A service that does not answer
    // is not asked again for the rows after it.
    void stateReportsNotStored_data()
    {
        QTest::addColumn<QString>("refusedPart");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QStringList>("states"); // P0001 (listed as failed), P0002, P0003
        QTest::addColumn<QString>("told");       // after the summary; empty for nothing
        const QString marked = QStringLiteral("未上架");
        const QString before = QStringLiteral("未同步");
        QTest::newRow("all stored") << QString() << 200 << QByteArray() << 2 << QStringList{before, marked, marked}
                                    << QString();
        QTest::newRow("refused with msg")
            << "P0002" << 200 << QByteArray(R"({"success":false,"msg":"配件不存在"})") << 2
            << QStringList{before, before, marked} << "有1个配件的状态未能保存到澄远账号：配件不存在";
        QTest::newRow("success as text") << "P0003" << 200 << QByteArray(R"({"success":"true"})") << 2
                                         << QStringList{before, marked, before}
                                         << "有1个配件的状态未能保存到澄远账号：未说明原因";
        QTest::newRow("no envelope: taken as stored")
            << "P0002" << 200 << QByteArray("OK") << 2 << QStringList{before, marked, marked} << QString();
        QTest::newRow("request fails: the rest not tried")
            << "P0003" << 500 << QByteArray("x") << 1 << QStringList{before, before, before}
            << "有2个配件的状态未能保存到澄远账号：HTTP/1.1 500 Internal Server Error";
    }
    void stateReportsNotStored()
    {
        QFETCH(QString, refusedPart);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, reports);
        QFETCH(QStringList, states);
        QFETCH(QString, told);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.signIn();
        env.sim().setReply(QStringLiteral("uploadtool/parts/batchUploadPartByTool"),
                           jsonReply(R"({"success":true,"msg":"","data":{"result":"0","keyno":"",)"
                                     R"("resultPartsInfoList":[{"partno":"P0001"}]}})"));
        const QString reportPath = QStringLiteral("PartsInfo/updateQelSyncState.do");
        env.sim().setHandler(reportPath, [=](const SimRequest &request) {
            if (simFormValue(request, QStringLiteral("partno")) == refusedPart)
                return jsonReply(reply, status);
            return jsonReply(R"({"success":true,"msg":""})");
        });
        OnlineErpSearchForm form(testSession());
        QVERIFY(show(form));
        QVERIFY(searchAndSelectThree(&form));
        whenModal(QStringLiteral("UploadOptionsDialog"), [](QWidget *dialog) {
            QTimer::singleShot(0, dialog, [dialog] { child<QPushButton>(dialog, "okButton")->click(); });
        });
        child<QAbstractButton>(&form, "batchSyncButton")->click();
        QVERIFY(waitUntilIdle(&form)); // the platform's answer is in, and the state reports made

        QStringList expected{QStringLiteral("本次上传总数：3条，\r成功：2条，\r失败：1条\r")};
        if (!told.isEmpty())
            expected << told;
        QCOMPARE(env.boxes.texts(), expected);
        for (const MessageBoxCall &call : env.boxes.calls()) {
            QCOMPARE(call.caption, QStringLiteral("提示"));
            QCOMPARE(call.icon, MessageIcon::Warning);
        }
        QCOMPARE(env.sim().requests(reportPath).size(), reports);
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown << grid(&form)->fieldValue(row, QStringLiteral("QelSyncStateDesc")).toString();
        QCOMPARE(shown, states);
        // The state number goes back with its text.
        QCOMPARE(grid(&form)->fieldValue(1, QStringLiteral("QelSyncState")).toInt(),
                 states.at(1) == QStringLiteral("未同步") ? 0 : 1);
    }
};

VANTREL_TEST_MAIN(TestOnlineSearch)
#include "test_online_search.moc"
