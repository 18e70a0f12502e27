#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body. A text field is added either with charset "UTF-8" and transfer encoding
// "8bit" (its UTF-8 bytes unchanged) or with the multipart defaults ("text/plain", quoted-printable,
// one byte per character).
class MultipartForm
{
  public:
    struct FormPart {
        QString name;
        QString value;
        QString charset;          // "UTF-8" or empty
        QString transferEncoding; // "8bit" or empty (quoted-printable)
        QByteArray utf8Value;     // the value's bytes, when it was given as UTF-8 (value is empty then)
    };

    void addFormField(const QString &name, const QString &value, const QString &charset = {},
                      const QString &transferEncoding = {});
    // A field with charset "UTF-8" and transfer encoding "8bit" whose value is given as its UTF-8 bytes: a large
    // text goes into the body as it is.
    void addUtf8FormField(const QString &name, QByteArray utf8Value);
    const QList<FormPart> &fields() const { return m_fields; }

    QByteArray boundary() const { return m_boundary; }
    QByteArray contentType() const; // "multipart/form-data; boundary=..."
    QByteArray body() const;        // the whole encoded body, closing boundary included

  private:
    QList<FormPart> m_fields;
    QByteArray m_boundary = newBoundary();
    static QByteArray newBoundary();
};
