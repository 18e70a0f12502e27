#pragma once

#include <QString>

class QLabel;

// Pictures the publishing forms carry, by their resource names.
inline const QString AutoPublishPicture = QStringLiteral(":/publishing/AutoPublish.gif");
inline const QString UploadSplashPicture = QStringLiteral(":/publishing/UploadSplash.gif");

// Gives the label the animated picture at path, owned by the label and not yet started: the form starts it
// when it is created. A picture that cannot be read leaves the label empty; the form works without it.
void setAnimatedPicture(QLabel *label, const QString &path);
