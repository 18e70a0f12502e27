#pragma once

#include <QAction>
#include <QDialog>
#include <QIcon>
#include <QList>

// A list of pictures of one size that actions and buttons refer to by index.
struct IconList {
    int width = 16;
    int height = 16;
    QList<QIcon> images;
};

// Actions a form offers, with the image list their pictures come from.
struct FormActions {
    IconList *images = nullptr;
    QList<QAction *> actions;
};

// The base of the browser forms and of several dialogs: white, centred on the screen when first shown,
// "宋体" of 15 pixels where installed (else the system's Chinese font).
class BaseDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit BaseDialog(QWidget *owner = nullptr);

    IconList imageListBase;
    FormActions actionListBase;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    bool m_placed = false;
};

// The font of the forms: "宋体" of 15 pixels where installed, else the system's Chinese font of that size.
QFont baseFormFont();
