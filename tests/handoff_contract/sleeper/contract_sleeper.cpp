// A process of the case's own that only sleeps: as many seconds as its first argument
// says, whatever else it is given.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        return EXIT_FAILURE;
    }
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argv[1])));
    return EXIT_SUCCESS;
}
