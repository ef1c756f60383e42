// Prints the descriptors above standard error that are open in this program,
// comma-separated, found by asking for each one's flags.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <string>

int main() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t end = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536
                                                                                   : limit.rlim_cur;
    std::string open;
    for (rlim_t fd = STDERR_FILENO + 1; fd < end; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
            open += (open.empty() ? "" : ",") + std::to_string(fd);
        }
    }
    std::cout << open << std::flush;
    return 0;
}
