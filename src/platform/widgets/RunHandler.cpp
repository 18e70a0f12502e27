/*
 * Runs a body, catching every exception for showUnexpected; returns true only on a normal return.
 */
#include "platform/widgets/RunHandler.h"

bool runHandler(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        showUnexpected(std::current_exception());
    }
    return false;
}
