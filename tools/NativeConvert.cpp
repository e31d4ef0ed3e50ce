// Converts documents with the native engine alone, for the benchmarks and for the test that
// kills a conversion half-way:
//   quillore_native_convert [--no-flush] dot|dotx [--repeat N] SOURCE OUTPUT
//   quillore_native_convert [--no-flush] [--jobs N] dot|dotx|auto --beside FILE...
//                                                        (FILE's template beside it)
// --no-flush leaves the new templates to the system's own write-back, so that the benchmarks
// can show what the flush at the end costs. --jobs converts N documents at a time (default: the
// number of cores, as quillore-cli does).
// "auto" makes a .dot of a .doc and a .dotx of anything else, so that one process takes a
// mixed folder as the window does. Documents that would need the office program fail.
// Exit code 0 when all were converted. No QCoreApplication: the engine needs no event loop,
// and the benchmarks would only measure its start.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conversion/native/NativeEngine.h"
#include "platform/ProcessSetup.h"
#include "platform/WholeFile.h"

namespace {

class NoOffice : public quillore::OfficeEngine {
    class App : public quillore::OfficeApplication {
    public:
        std::unique_ptr<quillore::OfficeDocument> open(const std::string&) override
        {
            throw quillore::OfficeError("this tool has no office program");
        }
        void quit() override {}
        std::string name() override { return "none"; }
    };

public:
    std::unique_ptr<quillore::OfficeApplication> create() override
    {
        return std::make_unique<App>();
    }
    std::unique_ptr<quillore::OfficeApplication> getRunning() override
    {
        throw quillore::OfficeError("none running");
    }
    std::string productName() const override { return "none"; }
};

bool endsWith(const std::string& s, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string besideTarget(const std::string& path, const char* ext)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    return stem + "." + ext;
}

bool convert(quillore::OfficeEngine& engine, const std::string& source, const std::string& target,
             quillore::TemplateFormat format)
{
    try {
        auto app = engine.create();
        auto doc = app->open(source);
        doc->saveAs(target, format);
        app->quit();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
        return false;
    }
}

bool g_flush = true;

// New templates reach the disk once, at the end, as at the end of a run in the window.
int finish(bool ok)
{
    const std::string problem = g_flush ? quillore::flushNewFiles().problem : std::string();
    if (!problem.empty())
        std::fprintf(stderr, "flushing the new templates: %s\n", problem.c_str());
    return ok && problem.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    if (argc >= 2 && std::strcmp(argv[1], "--no-flush") == 0) {
        g_flush = false;
        --argc;
        ++argv;
    }
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    if (argc >= 3 && std::strcmp(argv[1], "--jobs") == 0) {
        jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
        argc -= 2;
        argv += 2;
    }
    const bool byExtension = argc >= 2 && std::strcmp(argv[1], "auto") == 0;
    if (argc < 4 ||
        (std::strcmp(argv[1], "dot") != 0 && std::strcmp(argv[1], "dotx") != 0 && !byExtension) ||
        (byExtension && std::strcmp(argv[2], "--beside") != 0)) {
        std::fprintf(stderr,
                     "usage: %s dot|dotx [--repeat N] SOURCE OUTPUT\n"
                     "       %s [--jobs N] dot|dotx|auto --beside FILE...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* ext = argv[1];
    const auto format = std::strcmp(ext, "dot") == 0 ? quillore::TemplateFormat::Dot
                                                     : quillore::TemplateFormat::Dotx;
    NoOffice office;
    quillore::NativeEngine engine(office);
    bool ok = true;
    if (std::strcmp(argv[2], "--beside") == 0) {
        // The engine keeps nothing between documents: the threads share it and take the
        // next document as they come free.
        std::atomic<int> nextArg{3};
        std::atomic<bool> allDone{true};
        const auto work = [&] {
            for (int i = nextArg++; i < argc; i = nextArg++) {
                const std::string source = argv[i];
                const bool binary = byExtension ? endsWith(source, ".doc")
                                                : format == quillore::TemplateFormat::Dot;
                if (!convert(engine, source, besideTarget(source, binary ? "dot" : "dotx"),
                             binary ? quillore::TemplateFormat::Dot
                                    : quillore::TemplateFormat::Dotx))
                    allDone = false;
            }
        };
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < std::min<unsigned>(jobs, static_cast<unsigned>(argc - 3)); ++t)
            threads.emplace_back(work);
        work();
        for (auto& thread : threads)
            thread.join();
        return finish(allDone);
    }
    int repeat = 1;
    int next = 2;
    if (std::strcmp(argv[2], "--repeat") == 0 && argc == 6) {
        repeat = std::atoi(argv[3]);
        next = 4;
    }
    if (argc != next + 2)
        return 2;
    for (int i = 0; i < repeat && ok; ++i)
        ok = convert(engine, argv[next], argv[next + 1], format);
    return finish(ok);
}
