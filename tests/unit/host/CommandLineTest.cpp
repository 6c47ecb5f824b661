/*
 * Runs the built program in a private home and judges it by its exit code, its output and the
 * files it leaves. run goes through a shell that first changes into the work folder; stdout and
 * stderr go to files above that folder, so they are not counted among the files of a render. The
 * signal test starts the program itself, because it needs its process id. Tests that need products
 * call installAll first.
 */
#include "CatalogHome.h"
#include "support/WavFile.h"
#include "host/app/ZanjaraCommandLine.h"
#include "engine/SafeFile.h"
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace vesk::zanjara;
using vesk::test::readWav;

namespace
{
const juce::StringArray standIns { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL", "VESK ILVEN",
                                   "VESK NIMRA", "VESK QUEBRIL", "VESK SUMBRA", "VESK ROTHEN" };

struct Outcome
{
    int code = -1;
    juce::String out, err;
};

// Runs the built program in the test's HOME and working folder.
class CommandLine : public vesk::test::CatalogHome
{
protected:
    void SetUp() override
    {
        // Comes first, since it sets home, where the work folder goes.
        CatalogHome::SetUp();
        work = home.getChildFile ("work");
        work.createDirectory();
    }

    void installAll()
    {
        for (const auto& name : standIns)
            install (name);
    }

    Outcome run (const juce::String& arguments, const juce::String& before = {}) const
    {
        const auto outFile = home.getChildFile ("stdout.txt"), errFile = home.getChildFile ("stderr.txt");
        // arguments and before go to the shell as they are, so a caller has to quote names with
        // spaces; before stands in front of the program, as env does in the display test.
        const auto script = "cd " + work.getFullPathName().quoted ('\'') + " && " + before + juce::String (VESK_HOST_EXE).quoted ('\'')
                            + " " + arguments + " >" + outFile.getFullPathName().quoted ('\'') + " 2>"
                            + errFile.getFullPathName().quoted ('\'');
        juce::ChildProcess child;
        Outcome result;
        if (! child.start (juce::StringArray { "/bin/sh", "-c", script }, 0))
            return result;
        child.waitForProcessToFinish (120000);
        result.code = (int) child.getExitCode();
        result.out = outFile.loadFileAsString();
        result.err = errFile.loadFileAsString();
        return result;
    }

    juce::File work;
};
} // namespace

TEST (CommandLineTokens, QuotedStretchesStayWhole)
{
    // The program's name is dropped. An argument with a space stays one token, and quotes that
    // arrive as part of an argument are taken off.
    const char* argv[] = { "vesk-host", "--render", "agua primera", "10", "\"my take.wav\"" };
    const auto tokens = commandLineTokens (5, argv);
    EXPECT_EQ (tokens, juce::StringArray ({ "--render", "agua primera", "10", "my take.wav" }));

    // The empty token keeps its place, or "out" and "8" would move up into the wrong positions.
    const char* empty[] = { "vesk-host", "--export", "", "out", "8" };
    EXPECT_EQ (commandLineTokens (5, empty), juce::StringArray ({ "--export", "", "out", "8" }));
    EXPECT_TRUE (isCommandLineRun (tokens));
    EXPECT_FALSE (isCommandLineRun ({ "--rescan" }));
    // Options compare exactly; names of factory rigs do not, as the render below shows.
    EXPECT_FALSE (isCommandLineRun ({ "--LIST" }));
}

TEST_F (CommandLine, ListsTheInstalledProducts)
{
    installAll();
    const auto r = run ("--list");
    EXPECT_EQ (r.code, 0) << r.err;
    const auto lines = juce::StringArray::fromLines (r.out.trimEnd());
    ASSERT_EQ (lines.size(), 9) << r.out;
    EXPECT_EQ (lines[0], "VESK ILVEN  |  MIDI  |  VST3  |  in 0 out 0");
    EXPECT_TRUE (lines.contains ("VESK QUEBRIL  |  EFFECT  |  VST3  |  in 4 out 2")) << r.out;
    EXPECT_TRUE (lines.contains ("VESK TORVEL  |  INSTRUMENT  |  VST3  |  in 0 out 2")) << r.out;
    EXPECT_EQ (lines[8], "8 VESK products");
}

TEST_F (CommandLine, ListsNothingWhenNothingIsInstalled)
{
    const auto r = run ("--list");
    EXPECT_EQ (r.code, 0);
    EXPECT_EQ (r.out, "0 VESK products\n");
}

TEST_F (CommandLine, RendersAFactoryRigInAnyCase)
{
    installAll();
    const auto r = run ("--list --render \"agua PRIMERA\" 1 take.wav");
    EXPECT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("8 VESK products\n  VESK TORVEL  plays\n  VESK NIMRA  plays\n")) << r.out;
    EXPECT_TRUE (r.out.contains ("  gate TORVEL > MAIN OUT\n")) << r.out;
    const auto file = work.getChildFile ("take.wav");
    EXPECT_TRUE (r.out.contains ("rendered 1 s to " + file.getFullPathName() + "  peak ")) << r.out;

    const auto wav = readWav (file);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 24);
    // One second is 48000 samples; the file has 128 more, so the length is not cut to the exact
    // second.
    EXPECT_EQ (wav.samples, 48128);
    EXPECT_GT (wav.peak, 0.001f);
}

TEST_F (CommandLine, EmptyRendersAndMissingRigs)
{
    installAll();
    // Negative, infinite or unreadable lengths count as zero: a valid WAV without samples and exit
    // code 0, not an error.
    for (const auto* seconds : { "0", "-3", "soon", "-inf", "-1e300" })
    {
        const auto r = run ("--render \"dos bueyes\" " + juce::String (seconds) + " none.wav");
        EXPECT_EQ (r.code, 0) << seconds;
        EXPECT_TRUE (r.out.endsWith ("  peak -100 dB\n")) << r.out;
        const auto wav = readWav (work.getChildFile ("none.wav"));
        EXPECT_TRUE (wav.ok);
        EXPECT_EQ (wav.samples, 0);
    }

    const auto missing = run ("--render nowhere.zanjara 1 x.wav");
    EXPECT_EQ (missing.code, 1);
    EXPECT_EQ (missing.err, "no rig called nowhere.zanjara (NOT A RIG FILE)\n");
    // A rig that is not found must leave no output file.
    EXPECT_FALSE (work.getChildFile ("x.wav").exists());
}

TEST_F (CommandLine, RefusesWhatItCannotDo)
{
    installAll();
    const auto tooLong = run ("--render \"el rio\" 1e9 long.wav");
    EXPECT_EQ (tooLong.code, 1);
    EXPECT_TRUE (tooLong.err.contains ("at most 3600 s")) << tooLong.err;

    work.getChildFile ("locked").createDirectory();
    work.getChildFile ("locked").setReadOnly (true);
    const auto unwritable = run ("--render \"el rio\" 0.1 locked/out.wav");
    // Writable again, so that the last case below is refused for being a folder and not for its
    // permissions.
    work.getChildFile ("locked").setReadOnly (false);
    if (::geteuid() != 0)   // root writes anywhere
    {
        EXPECT_EQ (unwritable.code, 1);
        EXPECT_TRUE (unwritable.err.startsWith ("could not write ")) << unwritable.err;
    }
    const auto intoAFolder = run ("--render \"el rio\" 0.1 locked");
    EXPECT_EQ (intoAFolder.code, 1);
    EXPECT_TRUE (intoAFolder.err.startsWith ("could not write ")) << intoAFolder.err;
}

TEST_F (CommandLine, FactoryRigsThatNeedNoInputSound)
{
    installAll();
    for (const auto* name : { "AGUA PRIMERA", "CAMPANARIO", "DOS BUEYES", "TIERRA Y SAL", "EL RIO", "NOCHE LARGA" })
    {
        const auto r = run ("--render \"" + juce::String (name) + "\" 2 rig.wav");
        ASSERT_EQ (r.code, 0) << name << r.err;
        // These two need sound coming in, so silence is no failure for them; they must still
        // render with no product missing.
        const bool waitsForInput = juce::String (name) == "EL RIO" || juce::String (name) == "NOCHE LARGA";
        const auto wav = readWav (work.getChildFile ("rig.wav"));
        if (! waitsForInput)
            EXPECT_GT (wav.peak, 0.001f) << name << "\n" << r.out;
        EXPECT_FALSE (r.out.contains ("NOT ON THIS COMPUTER")) << name << "\n" << r.out;
    }
}

TEST_F (CommandLine, RescanAloneIsNoCommandLineRun)
{
    EXPECT_EQ (runCommandLine ({ "--rescan" }), 0);
}

TEST_F (CommandLine, TheWindowWithoutADisplaySaysSoAndQuits)
{
    installAll();
    // Both variables are removed, so the result does not depend on the desktop the tests run on.
    const auto r = run ("", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ (r.code, 1) << r.out << r.err;
    EXPECT_EQ (r.err, "vesk-host: the window needs an X display and none was found; "
                      "--list, --render and --export run without one\n");
    EXPECT_FALSE (home.getChildFile (".config/Quarnwick/VESK ZANJARA/last.zanjara").exists());   // no window ran

    // The command-line modes need none.
    EXPECT_EQ (run ("--list", "env -u DISPLAY ").code, 0);
}

TEST_F (CommandLine, ARenderNeverReplacesWhatIsNoEarlierRender)
{
    installAll();
    const auto rig = work.getChildFile ("mine.zanjara");
    const juce::String text ("<RIG name=\"MINE\"><FIELDS/><GATES/><PORTS/><LEARN/></RIG>");
    ASSERT_TRUE (rig.replaceWithText (text));
    // Writing through this link would ruin the rig just as writing to it directly.
    ASSERT_TRUE (rig.createSymbolicLink (work.getChildFile ("also mine.zanjara"), true));
    const auto pipe = work.getChildFile ("pipe");
    // Opening a pipe to write waits for a reader, and here there is none: a render that tried
    // would hang instead of being refused.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto* output : { "mine.zanjara", "\"also mine.zanjara\"", "pipe" })
    {
        const auto r = run ("--render mine.zanjara 1 " + juce::String (output));
        EXPECT_EQ (r.code, 1) << output;
        EXPECT_TRUE (r.err.startsWith ("could not write ")) << r.err;
    }
    EXPECT_EQ (rig.loadFileAsString(), text);
    // Still a pipe: neither replaced by a file nor removed.
    EXPECT_FALSE (isRegularFile (pipe));
    EXPECT_TRUE (pipe.exists());

    // An earlier render is replaced whole, and nothing else stays beside it.
    ASSERT_EQ (run ("--render mine.zanjara 1 take.wav").code, 0);
    // Shorter than the one before, so samples left from it would show.
    ASSERT_EQ (run ("--render mine.zanjara 0 take.wav").code, 0);
    EXPECT_EQ (readWav (work.getChildFile ("take.wav")).samples, 0);
    // The pattern also matches a hidden temporary file whose name starts with ".take.wav.", so one
    // left behind would make the count 2.
    EXPECT_EQ (work.findChildFiles (juce::File::findFiles, false, "*take*").size(), 1);
}

TEST_F (CommandLine, ARenderEndedByASignalLeavesTheEarlierOneAndNothingBeside)
{
    ASSERT_TRUE (work.getChildFile ("quiet.zanjara").replaceWithText ("<RIG name=\"QUIET\"/>"));
    const auto output = work.getChildFile ("take.wav");
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signal);
        ASSERT_TRUE (output.replaceWithText ("the earlier render"));
        // Told of each file made beside the output, so that the signal comes while it is written.
        const int watch = ::inotify_init1 (IN_CLOEXEC);
        // Set up before the fork, so the file cannot be made unseen.
        ASSERT_GE (::inotify_add_watch (watch, work.getFullPathName().toRawUTF8(), IN_CREATE), 0);
        // No shell in between: the process id is the program's own, and the signal reaches it
        // directly.
        const auto render = ::fork();
        ASSERT_GE (render, 0);
        if (render == 0)
        {
            // 120 seconds of sound give the signal time to arrive before the render ends.
            if (::chdir (work.getFullPathName().toRawUTF8()) == 0)
                ::execl (VESK_HOST_EXE, VESK_HOST_EXE, "--render", "quiet.zanjara", "120", "take.wav", (char*) nullptr);
            ::_exit (127);
        }
        bool writing = false;
        // Aligned because the bytes read are used as inotify_event structures in place.
        alignas (inotify_event) char events[4096];
        pollfd ready { watch, POLLIN, 0 };
        // Gives up after 60 s without an event; writing is then still false, and the process is
        // signalled and waited for all the same.
        while (! writing && ::poll (&ready, 1, 60000) == 1)
        {
            const auto got = ::read (watch, events, sizeof (events));
            for (auto at = (ssize_t) 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + at);
                writing = writing || (event->len > 0 && juce::String (event->name).startsWith (".take.wav."));
                // One read can bring several events of different size: a fixed part, then len
                // bytes of name.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
        ::kill (render, signal);
        // Waiting comes before the folder is listed, so the program has ended by then and removes
        // nothing later.
        int status = 0;
        ::waitpid (render, &status, 0);
        ::close (watch);

        EXPECT_TRUE (writing);
        // The program must die of the signal itself, not turn it into an ordinary exit code.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << status;
        EXPECT_EQ (output.loadFileAsString(), "the earlier render");
        juce::StringArray left;
        for (const auto& f : work.findChildFiles (juce::File::findFiles, false, "*"))
            left.add (f.getFileName());
        left.sort (false);
        // A temporary file left behind would be listed here too, since the search does not skip
        // hidden files.
        EXPECT_EQ (left.joinIntoString (" "), "quiet.zanjara take.wav");
    }
}
