/*
 * Runs the built host program through a shell and checks its exit code, its two output streams and
 * the files it leaves. Each test works in its own folder inside a temporary home, which is also
 * the program's current folder, so rigs and targets are given as relative paths. Most exports need
 * the fake Live installed first; one case runs before that on purpose. The last test also puts the
 * program on a tiny file system to see what a full disk does to the export.
 */
#include "../host/CatalogHome.h"
#include "export/ExportWork.h"
#include "support/FakeLive.h"
#include <juce_audio_formats/juce_audio_formats.h>

using namespace vesk::zanjara;

namespace
{
struct Outcome
{
    // Stays -1 when the shell could not be started, which no expected exit code matches.
    int code = -1;
    juce::String out, err;
};

// The built program with the stand-in products in a private HOME and a fake Live beside it.
class ExportCommand : public vesk::test::CatalogHome
{
protected:
    void SetUp() override
    {
        CatalogHome::SetUp();
        work = home.getChildFile ("work");
        work.createDirectory();
        for (const auto* name : { "VESK TORVEL", "VESK ROTHEN", "VESK NIMRA" })
            install (name);
    }

    // `before` goes in front of the program, as a command that runs it.
    Outcome run (const juce::String& arguments, const juce::String& before = {}) const
    {
        // Both files are overwritten by the next run, so their text is copied into the Outcome.
        const auto outFile = home.getChildFile ("stdout.txt"), errFile = home.getChildFile ("stderr.txt");
        // A prefix in `before` must end in a space. The redirections belong to the whole command,
        // so they also catch what the prefix prints, and the exit code is that of the last command
        // the shell ran.
        const auto script = "cd " + work.getFullPathName().quoted ('\'') + " && " + before + juce::String (VESK_HOST_EXE).quoted ('\'') + " "
                            + arguments + " >" + outFile.getFullPathName().quoted ('\'') + " 2>" + errFile.getFullPathName().quoted ('\'');
        juce::ChildProcess child;
        Outcome result;
        if (! child.start (juce::StringArray { "/bin/sh", "-c", script }, 0))
            return result;
        // Four minutes at most, so a program that hangs cannot hold up the tests for good.
        child.waitForProcessToFinish (240000);
        result.code = (int) child.getExitCode();
        result.out = outFile.loadFileAsString();
        result.err = errFile.loadFileAsString();
        return result;
    }

    juce::File work;
};

// Returns the loudest absolute sample over all channels and sets samples to the length, or to -1
// if the file is no readable WAV. An empty file gives 0 for both.
float peakOf (const juce::File& file, juce::int64& samples)
{
    juce::WavAudioFormat format;
    // The stream is released because the reader takes it over; the true deletes it if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    samples = reader != nullptr ? reader->lengthInSamples : -1;
    if (reader == nullptr || samples <= 0)
        return 0.0f;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) samples);
    reader->read (&buffer, 0, (int) samples, 0, true, true);
    return buffer.getMagnitude (0, (int) samples);
}
} // namespace

TEST_F (ExportCommand, ExportsAFactoryRigWithItsStemsNotesAndAbout)
{
    vesk::test::FakeLive live;
    live.install();

    // The lower-case argument finds the rig whose files are named in capitals. Products left out
    // for want of an AU are notes, not failures, so the code is still 0.
    const auto r = run ("--export \"tierra y sal\" out 8");
    ASSERT_EQ (r.code, 0) << r.out << r.err;
    const auto set = work.getChildFile ("out/TIERRA Y SAL.als");
    EXPECT_EQ (r.out, "exported " + set.getFullPathName() + "\n"
                      "  note: TORVEL: no AU on this computer, left out\n"
                      "  note: ROTHEN: no AU on this computer, left out\n"
                      "  note: NIMRA: no AU on this computer, left out\n");
    EXPECT_EQ (r.err, "");

    const auto xml = vesk::test::readSet (set);
    ASSERT_NE (xml, nullptr);
    auto* tracks = exporter::path (xml.get(), "LiveSet/Tracks");
    // The first two products form one chain and share a track; the third becomes the return.
    ASSERT_EQ (tracks->getNumChildElements(), 2);
    auto* first = tracks->getChildElement (0);
    auto* second = tracks->getChildElement (1);
    EXPECT_EQ (first->getTagName(), "MidiTrack");
    EXPECT_EQ (exporter::path (first, "Name/EffectiveName")->getStringAttribute ("Value"), "TORVEL > ROTHEN");
    EXPECT_EQ (exporter::path (first, "DeviceChain/AudioOutputRouting/Target")->getStringAttribute ("Value"), "AudioOut/Main");
    EXPECT_EQ (exporter::path (first, "DeviceChain/Mixer/Sends")->getChildElement (0)->getChildByName ("Send")
                   ->getChildByName ("Manual")->getStringAttribute ("Value"), "0.2500000");
    EXPECT_EQ (second->getTagName(), "ReturnTrack");
    EXPECT_EQ (exporter::path (second, "Name/EffectiveName")->getStringAttribute ("Value"), "NIMRA");
    EXPECT_EQ (exporter::path (xml.get(), "LiveSet/MainTrack/DeviceChain/Mixer/Tempo/Manual")->getStringAttribute ("Value"), "128.0000000");

    // 8 bars at 128 BPM: 720000 samples each; the crucible sounds by itself.
    juce::StringArray stems;
    for (const auto& f : work.getChildFile ("out/STEMS").findChildFiles (juce::File::findFiles, false))
        stems.add (f.getFileName());
    stems.sort (false);
    // The stems are per product, so the chain that was one track in the set gives two files here.
    EXPECT_EQ (stems.joinIntoString ("|"), "01 TORVEL.wav|02 ROTHEN.wav|03 NIMRA (RETURN).wav|MAIN OUT (THE WHOLE MIX).wav");
    for (const auto& name : stems)
    {
        juce::int64 samples = 0;
        const float peak = peakOf (work.getChildFile ("out/STEMS").getChildFile (name), samples);
        // A beat at 128 BPM is 48000 * 60 / 128 = 22500 samples, and 8 bars have 32 beats: 720000.
        EXPECT_EQ (samples, 720000) << name;
        // Sound is only asked of the instrument and the mix; the other two stems are checked for
        // length alone.
        if (name.startsWith ("01") || name.startsWith ("MAIN"))
            EXPECT_GT (peak, 0.001f) << name;
    }

    const auto about = work.getChildFile ("out/ABOUT THIS EXPORT.txt").loadFileAsString();
    // Only the start is compared, because the time of the export follows.
    EXPECT_TRUE (about.startsWith ("VESK HOST  -  TIERRA Y SAL  -  exported ")) << about;
    EXPECT_TRUE (about.contains ("\r\nSTEMS: 8 bars from bar 1 at 128.0 BPM, one WAV per strip, the returns and the master. They line up in any DAW.\r\n"));
    EXPECT_TRUE (about.endsWith ("\r\n  NIMRA: no AU on this computer, left out\r\n")) << about;
}

TEST_F (ExportCommand, FailuresAndArguments)
{
    {
        // Has to run before the fake Live is installed below. The failure is told on stdout, and
        // not even the target folder may be made.
        const auto noLive = run ("--export \"tierra y sal\" out 8");
        EXPECT_EQ (noLive.code, 1);
        EXPECT_EQ (noLive.out, "failed: ABLETON LIVE WASN'T FOUND IN /APPLICATIONS\n");
        EXPECT_FALSE (work.getChildFile ("out").exists());
    }

    vesk::test::FakeLive live;
    live.install();

    const auto noRig = run ("--export nowhere out");
    EXPECT_EQ (noRig.code, 1);
    EXPECT_EQ (noRig.err, "no rig nowhere\n");
    EXPECT_EQ (noRig.out, "");

    // An empty rig argument keeps its place: the folder is not taken for the rig.
    const auto emptyRig = run ("--export \"\" out 8");
    EXPECT_EQ (emptyRig.code, 1);
    // If the empty argument were dropped, "out" would move into its place and the text would read
    // "no rig out".
    EXPECT_EQ (emptyRig.err, "no rig \n");

    // Stems that could not be written are said, and the run is no success.
    work.getChildFile ("blocked").createDirectory();
    // A plain file where the folder should go makes the stems fail while the set beside it can
    // still be written.
    work.getChildFile ("blocked/STEMS").replaceWithText ("mine");
    const auto blocked = run ("--export \"el rio\" blocked 1");
    EXPECT_EQ (blocked.code, 1) << blocked.out << blocked.err;
    EXPECT_TRUE (blocked.out.startsWith ("exported " + work.getChildFile ("blocked/EL RIO.als").getFullPathName() + "\n")) << blocked.out;
    EXPECT_TRUE (blocked.out.contains ("\n  note: STEMS: the folder could not be made in ")) << blocked.out;
    EXPECT_EQ (blocked.err, "not all of the export was written: STEMS\n");
    // The ABOUT file must not promise stems that are not there.
    EXPECT_FALSE (work.getChildFile ("blocked/ABOUT THIS EXPORT.txt").loadFileAsString().contains ("STEMS: 1 bars"));

    // Accented letters upper-case too: the program's character locale is not "C".
    work.getChildFile ("accent.zanjara").replaceWithText (juce::CharPointer_UTF8 ("<RIG name=\"d\xc3\xa1maso\"/>"));
    const auto accent = run ("--export accent.zanjara accented 0");
    EXPECT_EQ (accent.code, 0) << accent.out << accent.err;
    EXPECT_TRUE (work.getChildFile ("accented").getChildFile (juce::CharPointer_UTF8 ("D\xc3\x81MASO.als")).existsAsFile()) << accent.out;

    // Bars that are no number: no stems.
    const auto noStems = run ("--export \"el rio\" \"my folder\" many");
    EXPECT_EQ (noStems.code, 0) << noStems.out << noStems.err;
    EXPECT_TRUE (noStems.out.startsWith ("exported " + work.getChildFile ("my folder/EL RIO.als").getFullPathName() + "\n"));
    EXPECT_FALSE (work.getChildFile ("my folder/STEMS").exists());
    EXPECT_FALSE (work.getChildFile ("my folder/ABOUT THIS EXPORT.txt").loadFileAsString().contains ("STEMS:"));
}

TEST_F (ExportCommand, ADiskWithNoRoomForTheAboutFileIsAFailureNeverAnEmptyOne)
{
    vesk::test::FakeLive live;
    live.install();
    // Uids of its own, so that every run writes files of the same sizes.
    ASSERT_TRUE (work.getChildFile ("full.zanjara").replaceWithText (
        "<RIG name=\"FULL\"><FIELDS><FIELD uid=\"aaaaaaaaaa\" product=\"VESK TORVEL\" kind=\"INSTRUMENT\"/></FIELDS>"
        "<GATES><GATE uid=\"bbbbbbbbbb\" kind=\"audio\" src=\"field:aaaaaaaaaa\" dst=\"out:1\" on=\"1\" amount=\"1\"/></GATES>"
        "<PORTS/><LEARN/></RIG>"));
    // An ordinary export of the same rig, run first to learn how large each file will be.
    const auto probe = run ("--export full.zanjara probe 1");
    ASSERT_EQ (probe.code, 0) << probe.out << probe.err;

    // A disk (tmpfs, in a mount namespace of the run's own) with room for the set and the stems,
    // to the page, and none for the ABOUT file.
    juce::int64 pages = 0;
    for (const auto& f : work.getChildFile ("probe").findChildFiles (juce::File::findFiles, true))
        if (f.getFileName() != "ABOUT THIS EXPORT.txt")
            pages += (f.getSize() + 4095) / 4096;
    ASSERT_GT (pages, 0);
    ASSERT_TRUE (work.getChildFile ("disk").createDirectory());
    // A trial mount with the harmless --list shows whether this machine allows the set-up at all;
    // if not, the test is skipped. Inside the quotes, the program that run() appends becomes $0
    // and its arguments $@.
    if (run ("--list", "unshare -m sh -c 'mount -t tmpfs -o size=4k vesk-probe disk && exec \"$0\" \"$@\"' ").code != 0)
        GTEST_SKIP() << "no mount namespace with a tmpfs here (it needs root): " << home.getChildFile ("stderr.txt").loadFileAsString();

    // No exec this time, because find has to look at the disk afterwards from inside the same
    // namespace, where alone the mount is visible. The export's exit code is saved first, as find
    // and sort would replace it, and the list is written to the work folder, outside the full
    // disk.
    const auto full = run ("--export full.zanjara disk/out 1",
                           "unshare -m sh -c 'mount -t tmpfs -o size=" + juce::String (pages * 4) + "k vesk-full disk && \"$0\" \"$@\"; "
                           "code=$?; find disk/out -type f -printf \"%P %s\\n\" | sort >written.txt; exit $code' ");
    const auto written = work.getChildFile ("written.txt").loadFileAsString();
    // The set and stems fit exactly, so the ABOUT file is the one that fails, and that alone must
    // make the run a failure.
    EXPECT_EQ (full.code, 1) << full.out << full.err << written;
    EXPECT_TRUE (full.out.startsWith ("exported " + work.getChildFile ("disk/out/FULL.als").getFullPathName() + "\n")) << full.out;
    EXPECT_TRUE (full.out.contains ("\n  note: ABOUT THIS EXPORT.txt: could not be written in ")) << full.out;
    EXPECT_EQ (full.err, "not all of the export was written: ABOUT THIS EXPORT.txt\n");
    // The set and the stems whole, and no ABOUT file at all, not even an empty one.
    EXPECT_EQ (written, "FULL.als " + juce::String (work.getChildFile ("probe/FULL.als").getSize()) + "\n"
                        "STEMS/01 TORVEL.wav " + juce::String (work.getChildFile ("probe/STEMS/01 TORVEL.wav").getSize()) + "\n"
                        "STEMS/MAIN OUT (THE WHOLE MIX).wav " + juce::String (work.getChildFile ("probe/STEMS/MAIN OUT (THE WHOLE MIX).wav").getSize()) + "\n");
}
