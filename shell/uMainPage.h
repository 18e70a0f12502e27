#pragma once

#include <QPointer>
#include <QWidget>

// The platform's home page, the main window's page "首页".
class TFrmMainPage : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMainPage(QWidget *owner = nullptr);
};

extern QPointer<TFrmMainPage> FrmMainPage;
