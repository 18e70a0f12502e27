#pragma once

#include <QString>

// A name server that does not answer, for one host name: while a HeldHostLookup lives, every lookup of
// HeldHostName through the C library (the requests' lookups included) waits until the test lets it go, and
// then fails as an unanswered lookup does. Lookups of other names go through as usual. It works by taking the
// place of getaddrinfo in the test executable that uses it. A lookup nobody lets go gives up after half a
// minute, so a test that fails does not hang.
inline constexpr char HeldHostName[] = "held.vantrel.test";

class HeldHostLookup
{
  public:
    HeldHostLookup();
    ~HeldHostLookup(); // lets go, like release()
    HeldHostLookup(const HeldHostLookup &) = delete;
    HeldHostLookup &operator=(const HeldHostLookup &) = delete;

    // Lets every lookup held now go; later ones pass at once.
    void release();
    // Lookups waiting right now.
    int holding() const;

    // "http://held.vantrel.test/<path>"
    static QString url(const QString &path);
};
