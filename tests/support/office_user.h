#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

namespace plumvera::testing {

// Tests of permissions skip themselves as root, for whom permission bits do not stop a write;
// CTest runs them again as an ordinary user (tests/support/as_office_user.sh).
inline bool permissions_apply()
{
#ifdef _WIN32
    return true;
#else
    return geteuid() != 0;
#endif
}

} // namespace plumvera::testing
