#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class Session;
class TAutoPublisher;
class ErpConnection;

namespace Ui
{
class FrmSelectSoft;
}

// "选择导入方式": the dealer picks an import source. A database source first runs the connection dialog;
// once it is accepted the source's search form is shown modally and maximised, and the chooser closes
// after it. A cancelled dialog leaves the chooser open for another choice. Each dialog and form lives for
// its modal run only, and gets the dealer's session.
class TFrmSelectSoft : public QDialog
{
    Q_OBJECT

  public:
    // publisher: the program's, handed to the search forms for their automatic publishing; dataModule: the
    // program's, whose shared connection the connection dialog opens and the database search forms use.
    explicit TFrmSelectSoft(Session &session, QWidget *owner = nullptr, TAutoPublisher *publisher = nullptr,
                            ErpConnection *dataModule = nullptr);
    ~TFrmSelectSoft() override;

    // Runs the ERP connection dialog preset with the source kind and version text; true when accepted.
    bool CommonConnectLocalDB(const QString &softType, const QString &softVersion);

  public slots:
    void actLocalWexelExecute();
    void actLocalBossedForWdUpper82Execute();
    void actLocalBossedForOtherExecute();
    void actLocalSiHuiExecute();
    void actNetWexelExecute();
    void actExcelExecute();

  private:
    // Connects, then shows the search form that the connection serves.
    template <class TForm> void ConnectAndSearch(const QString &softType, const QString &softVersion);

    Ui::FrmSelectSoft *ui;
    Session &FSession;
    QPointer<TAutoPublisher> FPublisher;
    QPointer<ErpConnection> FDataModule;
};

// Shows a newly created form modally and maximised, and frees it afterwards, also when an error escapes.
template <class TForm> void FormShowModal(std::unique_ptr<TForm> form)
{
    form->setWindowState(Qt::WindowMaximized);
    form->setVisible(false);
    form->exec();
}
