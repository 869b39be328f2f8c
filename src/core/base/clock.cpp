/*
 * Gives the current local time as fourteen digits, year down to second, using localtime_r instead
 * of localtime's shared buffer.
 */
#include "base/clock.h"

#include <cstdio>
#include <ctime>

namespace brimlo::base {

std::string nowStamp14() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace brimlo::base
