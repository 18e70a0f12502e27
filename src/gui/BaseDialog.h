#pragma once

#include <QDialog>

// The base of the browser forms and of several dialogs: white, centred on the screen when first shown,
// "宋体" of 15 pixels where installed (else the system's Chinese font).
class BaseDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit BaseDialog(QWidget *owner = nullptr);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    bool m_placed = false;
};

// The font of the forms: "宋体" of 15 pixels where installed, else the system's Chinese font of that size.
QFont baseFormFont();
