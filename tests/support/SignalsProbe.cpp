// A program that asks for both answers to the requests to end it, in the order given, and says
// what it sees on standard output:
//   quillore_signals_probe defer-first|cleanup-first
// "ready" once both are in place, "interrupted" once a deferred interrupt has come, "cleanup"
// when the cleanup runs (the program then ends as the signal would have ended it).

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/Processes.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // As a terminal starts a program, whatever the tests were started under: nothing ignored.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#ifdef SIGHUP
    std::signal(SIGHUP, SIG_DFL);
#endif
    const auto cleanup = [] {
        std::printf("cleanup\n");
        std::fflush(stdout);
    };
    if (std::strcmp(argv[1], "defer-first") == 0) {
        quillore::deferInterrupts();
        quillore::runOnTerminationRequest(cleanup);
    } else {
        quillore::runOnTerminationRequest(cleanup);
        quillore::deferInterrupts();
    }
    std::printf("ready\n");
    std::fflush(stdout);
    bool told = false;
    for (int i = 0; i < 3000; ++i) {
        if (quillore::interrupted() && !told) {
            std::printf("interrupted\n");
            std::fflush(stdout);
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
