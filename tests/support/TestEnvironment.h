#pragma once
// Every test source includes this first (tests/CMakeLists.txt passes it with -include).
//
// What a test finds does not depend on the machine it runs on: a proxy named in the
// environment (common on office networks and build machines) would carry the requests
// of the application, of the stand-in servers' clients and of every child process to
// somewhere else, and a test's verdict would depend on it. So each test process starts
// without the proxy variables, before main() and before any thread; a test about
// proxies sets the ones it needs itself, through an EnvironmentGuard (support/Guards.h).
#include <cstdlib>

namespace TestEnvironment {
inline constexpr const char *kProxyVariables[] = {
    "http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
    "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY",
};
inline const bool kProxiesCleared = [] {
    for (const char *name : kProxyVariables)
        ::unsetenv(name);
    return true;
}();
} // namespace TestEnvironment
