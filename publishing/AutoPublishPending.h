#pragma once
// TEMPORARY until the upload routines land: the rate key filter and the regional number reading.
#include <QString>
bool RateKeyAccepted(const QString &text, QChar key);
double StrToFloatUser(const QString &text);
#include <QList>
#include <QPair>
#include <QVariant>
using TJsonStringItem = QList<QPair<QString, QString>>;
QString JsonArrayOfItems(const QList<TJsonStringItem> &items);
QChar UserDecimalSeparator();
QString FloatToText(double value, QChar decimalSeparator = UserDecimalSeparator());
double FieldNumber(const QVariant &value);
