/*
 * Replaces getaddrinfo for a single host name so tests can hold lookups of that name. While a
 * HeldHostLookup holds, each lookup of that name waits on one shared, process-wide Hold, for at
 * most 30 seconds. The lookup then reports EAI_AGAIN. Every other name goes to the next
 * getaddrinfo in the link order.
 */
#include "tests/support/HeldHostLookup.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace
{
struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool holds = false;
    int holding = 0;
};

Hold &hold()
{
    static Hold state;
    return state;
}

using GetAddrInfo = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
} // namespace

// Found before the C library's, since the executable comes first; the real one is the next in line.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    // The held name never resolves: EAI_AGAIN is returned whether the lookup waited or not. The
    // predicate keeps spurious wake-ups from ending the wait early.
    if (node && std::strcmp(node, HeldHostName) == 0) {
        Hold &state = hold();
        std::unique_lock<std::mutex> lock(state.lock);
        if (state.holds) {
            ++state.holding;
            state.changed.wait_for(lock, std::chrono::seconds(30), [&] { return !state.holds; });
            --state.holding;
        }
        return EAI_AGAIN;
    }
    // Looked up once, on the first lookup of any other name.
    static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, result);
}

HeldHostLookup::HeldHostLookup()
{
    std::lock_guard<std::mutex> lock(hold().lock);
    // There is a single flag, so two live HeldHostLookup objects share it, and the first release
    // or destruction lets every lookup go.
    hold().holds = true;
}

HeldHostLookup::~HeldHostLookup()
{
    release();
}

void HeldHostLookup::release()
{
    Hold &state = hold();
    std::lock_guard<std::mutex> lock(state.lock);
    state.holds = false;
    state.changed.notify_all();
}

int HeldHostLookup::holding() const
{
    Hold &state = hold();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.holding;
}

QString HeldHostLookup::url(const QString &path)
{
    return QStringLiteral("http://%1/%2").arg(QLatin1String(HeldHostName), path);
}
