// A process of the case's own that only sleeps: as many seconds as its arguments add
// up to, as sleep(1) takes them.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        return EXIT_FAILURE;
    }
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        seconds += std::stol(argv[i]);
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return EXIT_SUCCESS;
}
