#pragma once

#include <QDialog>
#include <QPointer>

namespace Ui
{
class FrmSelectSoft;
}

// "选择导入方式": the dealer picks an import source. A database source first runs the connection dialog;
// once it is accepted the source's search form is shown modally and maximised, and the chooser closes
// after it. A cancelled dialog leaves the chooser open for another choice.
class TFrmSelectSoft : public QDialog
{
    Q_OBJECT

  public:
    explicit TFrmSelectSoft(QWidget *owner = nullptr);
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
    template <class TForm>
    void ConnectAndSearch(const QString &softType, const QString &softVersion, QPointer<TForm> &form);

    Ui::FrmSelectSoft *ui;
};

// Shows a newly created form of class TForm modally and maximised, held in fm while it runs, and frees it
// afterwards, also when an error escapes.
template <class TForm> void FormShowModal(QPointer<TForm> &fm, QWidget *owner)
{
    fm = new TForm(owner);
    struct TFree {
        QPointer<TForm> &Fm;
        ~TFree()
        {
            delete Fm.data();
            Fm = nullptr;
        }
    } freeAfter{fm};
    fm->setWindowState(Qt::WindowMaximized);
    fm->setVisible(false);
    fm->exec();
}

// Filled and emptied by the main window around its modal run of the chooser.
extern QPointer<TFrmSelectSoft> FrmSelectSoft;
