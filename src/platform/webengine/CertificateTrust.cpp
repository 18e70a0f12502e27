/*
 * Reads extra certification authorities from the PEM file named by an environment variable and
 * checks whether a chain is anchored in them. OpenSSL does the checks: toX509 turns each Qt
 * certificate into an OpenSSL one through DER, issuedBy tests one link, and chainEndsInCa walks
 * every link before testing the last certificate against each CA.
 */
#include "platform/webengine/CertificateTrust.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace
{

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_X509 gives null for DER it cannot parse, so the result may be empty and callers check
    // it.
    return X509Ptr(d2i_X509(nullptr, &data, der.size()), &X509_free);
}

// issuer's name matches subject's issuer name (and key identifiers, when present) and issuer's key verifies
// subject's signature.
bool issuedBy(const QSslCertificate &subject, const QSslCertificate &issuer)
{
    X509Ptr child = toX509(subject);
    X509Ptr parent = toX509(issuer);
    if (!child || !parent)
        return false;
    // This compares names and key identifiers only, so X509_verify below still has to check the
    // signature itself.
    if (X509_check_issued(parent.get(), child.get()) != X509_V_OK)
        return false;
    EVP_PKEY *key = X509_get0_pubkey(parent.get());
    return key && X509_verify(child.get(), key) == 1;
}

} // namespace

QList<QSslCertificate> extraTrustedCaCertificates()
{
    const QString file = qEnvironmentVariable("VANTREL_CA_FILE");
    if (file.isEmpty())
        return {};
    return QSslCertificate::fromPath(file, QSsl::Pem);
}

bool chainEndsInCa(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &cas)
{
    if (chain.isEmpty() || cas.isEmpty())
        return false;
    // A chain of three certificates checks the pairs (0,1) and (1,2); a single certificate skips
    // the loop.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        if (!issuedBy(chain[i], chain[i + 1]))
            return false;
    const QSslCertificate &last = chain.last();
    for (const QSslCertificate &ca : cas)
        if (last == ca || issuedBy(last, ca))
            return true;
    return false;
}
