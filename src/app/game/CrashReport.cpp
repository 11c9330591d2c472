#include "app/game/CrashReport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <backward.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/LaunchOptions.h"
#include "engine/Log.h"

namespace {

// Room for the report to run on when the stack itself overflowed.
alignas(16) char gAltStack[1 << 18];

const int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};

void writeAll(std::FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

// Whether the game's own frames came with files and lines (a stripped program without its
// -dbgsym package has only addresses).
bool ownFramesHaveLines(backward::StackTrace& st) {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return true;
    backward::TraceResolver resolver;
    resolver.load_stacktrace(st);
    bool any = false;
    for (size_t i = 0; i < st.size(); ++i) {
        const backward::ResolvedTrace t = resolver.resolve(st[i]);
        if (t.object_filename != self) continue;
        if (!t.source.filename.empty()) return true;
        any = true;
    }
    return !any;
}

void report(int sig, siginfo_t* info, void* context) {
    // The rest of the game may be in pieces: nothing below touches the engine.
    const char* logPath = Log::currentFilePath();
    std::FILE* logFile = logPath[0] ? std::fopen(logPath, "ae") : nullptr;
    const std::string head = std::string("driftwood ") + gameVersion() + " crashed: signal " +
                             std::to_string(sig) + " (" + strsignal(sig) + ")\n";
    writeAll(stderr, head);
    if (logFile) writeAll(logFile, logTimestamp() + " " + head);

    backward::StackTrace st;
    void* pc = nullptr;
#if defined(__x86_64__)
    pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    if (pc)
        st.load_from(pc, 48, context, info ? info->si_addr : nullptr);
    else
        st.load_here(48, context, info ? info->si_addr : nullptr);
    backward::Printer printer;
    printer.address = true;
    printer.color_mode = backward::ColorMode::never;
    printer.print(st, stderr);
    if (logFile) printer.print(st, logFile);
    if (!ownFramesHaveLines(st)) {
        const std::string hint =
            "This copy of the game carries no debug information, so the report has no files and lines:\n"
            "install the package driftwood-dbgsym beside it, or build it as RelWithDebInfo.\n";
        writeAll(stderr, hint);
        if (logFile) writeAll(logFile, hint);
    }
    if (logFile) std::fclose(logFile);
    const std::string tail = logPath[0] ? std::string("The log of this run, with this report, is ") +
                                              logPath + "\nPlease send it along with what you were doing.\n"
                                        : std::string("There is no log file for this run.\n");
    writeAll(stderr, tail);
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    // A second fault inside the report ends the process at once instead of looping.
    static volatile sig_atomic_t reporting = 0;
    if (!reporting) {
        reporting = 1;
        report(sig, info, context);
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
    ::_exit(128 + sig);
}

[[gnu::noinline]] void forcedCrashForTests() {
    // The one place the game crashes on purpose: the test looks for this function's name in the
    // backtrace.
    ::raise(SIGSEGV);
}

}  // namespace

void installCrashReport() {
    stack_t ss{};
    ss.ss_sp = gAltStack;
    ss.ss_size = sizeof gAltStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = &onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int sig : kFatalSignals)
        sigaction(sig, &sa, nullptr);
}

void crashIfAskedForTests() {
    if (const char* v = std::getenv("DRIFTWOOD_TEST_CRASH"); v && std::strcmp(v, "1") == 0)
        forcedCrashForTests();
}
