#pragma once

#include <QObject>

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QToolButton;
class PartsGrid;
class PartsSource;
class PartsTableModel;
class Session;

// The widgets a parts panel works on, by their role: each form lays them out its own way.
struct PartsPanelWidgets {
    PartsGrid *grid = nullptr;
    QCheckBox *selectAll = nullptr;
    QLabel *selectTip = nullptr;
    // The clear action and the button that shows it.
    QToolButton *clearButton = nullptr;
    QAction *clearAction = nullptr;
    // "同步配件" and its button.
    QToolButton *uploadButton = nullptr;
    QAction *uploadAction = nullptr;
};

// What every form that publishes parts shares, whatever its source: the parts it shows (its model: rows,
// checked rows in the order checked, footer figures) in the grid with the source's columns, the select-all
// box and its tip, the clear action and "同步配件" with its flow, which reads the checked rows from the model
// and whose uploaded rows the source marks and stores. The search panel adds filters, paging and automatic
// publishing to it.
class PartsPanel : public QObject
{
    Q_OBJECT

  public:
    // Gives form the font and window buttons of the publishing forms and wires its widgets (setupUi done) to
    // source. session: the shop and user name of uploads.
    PartsPanel(QDialog *form, const PartsPanelWidgets &widgets, PartsSource &source, const Session &session);

  public slots:
    // The clear action: the source lets go of its rows and the grid shows none.
    virtual void clearRows();
    void applySelectAll();
    void reflectGridSelection();
    // "同步配件": the selected rows go to the platform; the source stores the state of those that went up.
    void uploadSelected();

  protected:
    QDialog *m_form;
    PartsTableModel *m_parts; // the grid shows it; the panel, and with it the form, owns it
    PartsPanelWidgets m_widgets;
    PartsSource &m_source;
    const Session &m_session;
};
