#include "HostCpu.h"
#include "BenchRig.h"
#include "host/ZanjaraCatalog.h"
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vesk::zanjara::bench
{
namespace
{
/** Starts a program found on PATH with these variables added to the environment, its output into
    the file (or thrown away); -1 when it cannot start. */
pid_t spawn (const juce::StringArray& args, const juce::StringPairArray& extra, const juce::File& output = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! extra.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            env.emplace_back (*e);
    }
    for (const auto& key : extra.getAllKeys())
        env.push_back ((key + "=" + extra[key]).toStdString());

    std::vector<std::string> argStrings;
    for (const auto& a : args)
        argStrings.push_back (a.toStdString());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto path = output == juce::File() ? std::string ("/dev/null") : output.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

/** Runs a program to its end; its exit code, or -1. */
int run (const juce::StringArray& args, const juce::StringPairArray& extra, const juce::File& output = {})
{
    const auto pid = spawn (args, extra, output);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool running (pid_t pid)
{
    return waitpid (pid, nullptr, WNOHANG) == 0;
}

/** SIGTERM, then SIGKILL when it is still there after 30 s. */
void stop (pid_t pid)
{
    kill (pid, SIGTERM);
    for (int i = 0; i < 300 && running (pid); ++i)
        juce::Thread::sleep (100);
    if (running (pid))
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

/** CPU seconds a process or a thread has used so far, in user code and in the system for it. */
struct CpuUse
{
    double user = -1.0, system = -1.0;
    bool known() const { return user >= 0.0; }
};

/** From /proc: the whole process, or with `thread` only that thread of it; unknown when it is gone. */
CpuUse cpuSeconds (pid_t pid, pid_t thread = 0)
{
    const juce::String path = "/proc/" + juce::String (pid) + (thread > 0 ? "/task/" + juce::String (thread) : juce::String()) + "/stat";
    const auto stat = juce::File (path).loadFileAsString();
    // The command name in parentheses may hold blanks: the fields are counted after it, from the
    // state (field 3), so utime (14) and stime (15) are the 12th and 13th.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
    if (fields.size() < 13)
        return {};
    const double ticks = (double) sysconf (_SC_CLK_TCK);
    return { (double) fields[11].getLargeIntValue() / ticks, (double) fields[12].getLargeIntValue() / ticks };
}

struct Case
{
    const char* name;
    bool stressRig;    // the 64-field rig as the autosave; otherwise the first factory rig
    int page;          // ctrl-1 .. ctrl-4
    bool play;
};

const Case kCases[] = {
    { "AGUA PRIMERA, stopped, THE DITCH", false, 1, false },
    { "AGUA PRIMERA, stopped, THE RIVER", false, 3, false },
    { "DITCH 64 (64 fields, 256 gates), playing, THE DITCH", true, 1, true },
    { "DITCH 64 (64 fields, 256 gates), playing, THE MIXER", true, 4, true },
};

class Jack
{
public:
    Jack() : name ("vesk-paint-bench-" + juce::String (getpid()) + "-" + juce::String (juce::Random().nextInt (1000000)))
    {
        pid = spawn ({ "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512", "-C", "2", "-P", "2" }, {});
        for (int i = 0; i < 100 && pid > 0 && running (pid); ++i)
        {
            if (run ({ "jack_lsp" }, clientEnvironment()) == 0)
            {
                ready = true;
                break;
            }
            juce::Thread::sleep (100);
        }
    }

    ~Jack()
    {
        if (pid > 0)
            stop (pid);
    }

    juce::StringPairArray clientEnvironment() const
    {
        juce::StringPairArray env;
        env.set ("JACK_DEFAULT_SERVER", name);
        env.set ("JACK_NO_START_SERVER", "1");
        return env;
    }

    const juce::String name;
    pid_t pid = -1;
    bool ready = false;
};

/** What a case measured, in percent of one core: the whole process and its message thread alone
    (the window's own work; the rest is the audio thread, the products' threads and the timers). */
struct Shares
{
    CpuUse process, messageThread, products;
    int productThreads = 0;
};

/** How often each thread of the process has gone to sleep of its own accord so far, by thread id:
    only the threads without a name of their own (those that keep the program's name). */
std::map<int, juce::int64> voluntarySwitches (pid_t pid)
{
    std::map<int, juce::int64> counts;
    const juce::File tasks ("/proc/" + juce::String (pid) + "/task");
    const auto program = tasks.getChildFile (juce::String (pid)).getChildFile ("comm").loadFileAsString();
    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString() != program)
            continue;
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                counts[task.getFileName().getIntValue()] = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return counts;
}

/** The hosted stand-ins' own message threads: JUCE's VST3 wrapper gives every plug-in binary one on
    Linux, which polls its queue every millisecond while no editor of it is open (the host's run
    loop drives it then). Their names are too long for Linux to keep, so they are told by that: a
    thread without a name of its own that went to sleep of its own accord over 500 times a second
    in [before, after]. (JUCE's timer thread wakes as often, for every product's 60 Hz parameter
    timer, but has its name.) */
std::vector<int> pollingThreads (const std::map<int, juce::int64>& before, const std::map<int, juce::int64>& after, double seconds)
{
    std::vector<int> found;
    for (const auto& [thread, count] : after)
        if (const auto was = before.find (thread); was != before.end() && (double) (count - was->second) > 500.0 * seconds)
            found.push_back (thread);
    return found;
}

/** Starts the program for one case, waits for its window, shows the page and lets it settle; then
    the CPU shares over the seconds; unknown, with the reason in `problem`, when it could not measure. */
Shares measure (const Case& c, const juce::File& exe, const juce::File& home, const Jack& jack, double seconds,
                juce::String& problem, juce::String& device)
{
    auto env = jack.clientEnvironment();
    env.set ("HOME", home.getFullPathName());
    env.set ("VESK_WINDOW_CHECK", "1");
    env.set ("VESK_UI_CHECK", "1");
    env.set ("VESK_AUDIO_CHECK", c.play ? "play" : "device");
    const auto out = home.getChildFile ("host.out");
    const auto pid = spawn ({ exe.getFullPathName() }, env, out);
    if (pid < 0)
    {
        problem = "could not start " + exe.getFullPathName();
        return {};
    }

    bool shown = false;
    for (int i = 0; i < 900 && ! shown && running (pid); ++i)
    {
        juce::Thread::sleep (100);
        shown = out.loadFileAsString().contains ("VESK WINDOW");
    }
    if (! shown)
    {
        problem = "the window did not show";
        stop (pid);
        return {};
    }

    // No window manager: the window gets the keyboard only when focused by hand.
    juce::Thread::sleep (1000);
    const auto ids = home.getChildFile ("xdotool.out");
    run ({ "xdotool", "search", "--pid", juce::String (pid) }, {}, ids);
    const auto window = juce::StringArray::fromLines (ids.loadFileAsString().trim())[0];
    if (window.isEmpty() || run ({ "xdotool", "windowfocus", "--sync", window }, {}) != 0
        || run ({ "xdotool", "key", "ctrl+" + juce::String (c.page) }, {}) != 0)
    {
        problem = "xdotool could not reach the window";
        stop (pid);
        return {};
    }
    juce::Thread::sleep (2000);

    const auto switches0 = voluntarySwitches (pid);
    std::map<int, CpuUse> threads0;
    for (const auto& entry : switches0)
        threads0[entry.first] = cpuSeconds (pid, entry.first);
    const auto cpu0 = cpuSeconds (pid), main0 = cpuSeconds (pid, pid);
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep ((int) (seconds * 1000.0));
    const auto cpu1 = cpuSeconds (pid), main1 = cpuSeconds (pid, pid);
    const auto switches1 = voluntarySwitches (pid);
    CpuUse products0 { 0.0, 0.0 }, products1 { 0.0, 0.0 };
    const auto polling = pollingThreads (switches0, switches1, seconds);
    for (const auto thread : polling)
    {
        const auto before = threads0[thread], after = cpuSeconds (pid, thread);
        if (! before.known() || ! after.known())
            continue;
        products0.user += before.user;
        products0.system += before.system;
        products1.user += after.user;
        products1.system += after.system;
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    stop (pid);

    const auto lines = juce::StringArray::fromLines (out.loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("VESK AUDIO"))
            device = line.fromFirstOccurrenceOf ("device ", false, false).upToFirstOccurrenceOf ("  ", false, false);
    const juce::String pages[] = { "THE DITCH", "THE GATES", "THE RIVER", "THE MIXER" };
    if (! lines.joinIntoString ("\n").contains ("page " + pages[c.page - 1]))
        problem = "the page did not change";
    if (! cpu0.known() || ! cpu1.known() || ! main0.known() || ! main1.known())
        problem = "the program ended early";
    if (problem.isNotEmpty())
        return {};
    const auto share = [wall] (const CpuUse& from, const CpuUse& to)
    { return CpuUse { 100.0 * (to.user - from.user) / wall, 100.0 * (to.system - from.system) / wall }; };
    return { share (cpu0, cpu1), share (main0, main1), share (products0, products1), (int) polling.size() };
}
/** The stand-ins of the program's own build. */
juce::File productsBeside (const juce::File& exe)
{
    const auto built = exe.getSiblingFile ("vst3");
    return built.isDirectory() ? built : juce::File (VESK_PRODUCTS_DIR);
}

/** The 64-field rig, with the products as the program's catalog describes them in that HOME. */
bool writeDitchRig (const juce::File& exe, const juce::File& home, const juce::File& file)
{
    const juce::String ownHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    bool written = false;
    {
        Catalog catalog (Catalog::ScanChild { exe, 20000 });
        if (catalog.products().empty())
            catalog.scan (false);
        if (auto xml = ditchRig (catalog).createXml())
            written = xml->writeTo (file);
    }
    ::setenv ("HOME", ownHome.toRawUTF8(), 1);
    return written;
}
} // namespace

bool writeDitchRig (const juce::File& exe, const juce::File& file)
{
    const auto home = productsHome ("vesk-paint-bench-rig", productsBeside (exe));
    const bool written = writeDitchRig (exe, home, file);
    home.deleteRecursively();
    return written;
}

void hostFigures (const juce::File& exe, double seconds)
{
    if (! exe.existsAsFile())
    {
        std::printf ("program: %s is not built\n", exe.getFullPathName().toRawUTF8());
        return;
    }
    const auto home = productsHome ("vesk-paint-bench-host", productsBeside (exe));

    Jack jack;
    if (! jack.ready)
    {
        std::printf ("program: no JACK dummy server could start (jackd, jack_lsp: apt-get install jackd2)\n");
        home.deleteRecursively();
        return;
    }

    const auto stressFile = home.getChildFile ("ditch64.zanjara");
    writeDitchRig (exe, home, stressFile);

    std::printf ("program %s, whole process, %.1f s per case, JACK dummy server 48000 Hz / 512\n",
                 exe.getFullPathName().toRawUTF8(), seconds);
    std::fflush (stdout);
    const auto autosave = home.getChildFile (".config/Quarnwick/VESK ZANJARA/last.zanjara");
    for (const auto& c : kCases)
    {
        autosave.deleteFile();
        if (c.stressRig)
        {
            autosave.getParentDirectory().createDirectory();
            stressFile.copyFileTo (autosave);
        }
        juce::String problem, device;
        const auto shares = measure (c, exe, home, jack, seconds, problem, device);
        const auto& all = shares.process;
        if (problem.isNotEmpty())
            std::printf ("program %-52s not measured: %s\n", c.name, problem.toRawUTF8());
        else
            std::printf ("program %-52s core %5.1f %%  (user %5.1f %%, system %5.1f %%; message thread %5.1f %%; "
                         "%d threads polling every millisecond (the products' own message threads) %5.1f %%, the rest %5.1f %%; device %s)\n",
                         c.name, all.user + all.system, all.user, all.system,
                         shares.messageThread.user + shares.messageThread.system, shares.productThreads,
                         shares.products.user + shares.products.system,
                         all.user + all.system - shares.products.user - shares.products.system, device.toRawUTF8());
        std::fflush (stdout);
    }
    home.deleteRecursively();
}
} // namespace vesk::zanjara::bench
