#include "publishing/AnimatedPicture.h"

#include <QLabel>
#include <QMovie>

void setAnimatedPicture(QLabel *label, const QString &path)
{
    // The pictures are compiled into a static library; its resources must be registered by a user.
    Q_INIT_RESOURCE(publishing);
    auto *movie = new QMovie(path, QByteArray(), label);
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    label->setMovie(movie);
}
