/*
 * Runs the program without its window: lists the products of the catalog, renders a rig to a WAV
 * file or exports it as a set, as the tokens ask. runCommandLine builds one catalog and passes it
 * to render or exportSet with the index of the mode's token, from which both read their arguments
 * by position. Each makes its own engine on NoPorts, prepares it at 48 kHz, loads the rig through
 * loadRigArgument and prepares it once more before using it. What they return is the exit code: 0
 * for success, 1 for a refusal or a failure explained in the printed text.
 */
#include "ZanjaraCommandLine.h"
#include "engine/NoPorts.h"
#include "host/QuitSignals.h"
#include "host/ZanjaraCatalog.h"
#include "engine/Engine.h"
#include "engine/SafeFile.h"
#include "engine/ZanjaraFactory.h"
#include "export/ZanjaraExport.h"
#include <cmath>
#include <iostream>
#include <sstream>

namespace vesk::zanjara
{
namespace
{
// Formats through a fresh stream at its default six significant digits: 3600.0 prints as 3600 and
// 0.1234567 as 0.123457.
template <typename Number>
std::string number (Number value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::ostream& operator<< (std::ostream& out, const juce::String& text) { return out << text.toStdString(); }

// Factory rigs win over files, whatever the case of the name; a file that shares a factory name
// can still be reached with a path such as ./name. A relative path starts at the working
// directory. A factory match leaves error untouched.
bool loadRigArgument (Engine& engine, Maker& maker, const juce::String& argument, juce::String& error)
{
    // The loop goes on after a match, so of two factory rigs with the same name the later one
    // stays loaded.
    bool found = false;
    for (const auto& r : factory::rigs())
        if (r.name.equalsIgnoreCase (argument))
        {
            engine.loadRigTree (r.build (maker), "RIG");
            found = true;
        }
    if (found)
        return true;
    return engine.loadRig (juce::File::getCurrentWorkingDirectory().getChildFile (argument), error);
}

// Reads the rig, the seconds and the output path from the three tokens after i, so the caller must
// have checked that i + 3 is inside the list. The arguments are checked before any audio is made.
int render (Catalog& catalog, const juce::StringArray& tokens, int i)
{
    NoPorts hub;
    Engine engine (catalog, hub);
    const auto rigArgument = tokens[i + 1];
    const double seconds = tokens[i + 2].getDoubleValue();
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (tokens[i + 3]);

    engine.prepareFor (48000.0);
    juce::String error;
    if (! loadRigArgument (engine, catalog, rigArgument, error))
    {
        std::cerr << "no rig called " << rigArgument << " (" << error << ")\n";
        return 1;
    }
    // Written as a negated <= so that NaN, which fails every comparison, is refused too; seconds >
    // limit would let it through. The limit also keeps the frame count well inside an int: 3600 s
    // make 172,800,000 frames.
    if (! (seconds <= kLongestRenderSeconds))
    {
        std::cerr << "a render is at most " << number (kLongestRenderSeconds) << " s long: " << tokens[i + 2] << " is too long\n";
        return 1;
    }
    // Refused before the render, which may take long: a folder, a device or a pipe is never
    // replaced, nor the rig file itself.
    if (! isReplaceable (output) || isSameFile (output, engine.currentFile))
    {
        // Asks isReplaceable again only to tell which of the two tests refused the output.
        std::cerr << "could not write " << output.getFullPathName()
                  << (isReplaceable (output) ? ": it is the rig being rendered\n" : ": it is not a file\n");
        return 1;
    }
    engine.prepareFor (48000.0);

    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
    {
        const auto why = engine.fieldWhy (f[rig::uid].toString());
        std::cout << "  " << f[rig::product].toString() << "  " << (why.isNotEmpty() ? why : juce::String ("plays")) << "\n";
    }
    for (const auto& g : engine.rigTree.getChildWithName (rig::GATES))
    {
        std::cout << "  gate " << engine.describeGate (g);
        const auto why = engine.gateWhy (g[rig::uid].toString());
        if (why.isNotEmpty())
            std::cout << "  (" << why << ")";
        std::cout << "\n";
    }

    // Stored before the first block, so the request is already waiting when processBlock first
    // runs.
    engine.clock.playRequest.store (1);
    constexpr int block = 512;
    // Negative seconds of any size (-inf included) render nothing, like zero.
    const auto total = seconds > 0.0 ? (juce::int64) (seconds * 48000.0) : (juce::int64) 0;
    // One block longer than asked, because the loop writes whole blocks and may run past the end:
    // 1 s is 48000 frames, which takes 94 blocks or 48128 frames, and the buffer holds 48512.
    juce::AudioBuffer<float> out (2, (int) juce::jmax ((juce::int64) 0, total) + block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    float peak = 0.0f;
    if (total >= 1)
        do
        {
            // The same buffer serves each block, so the last block's audio has to go before the
            // engine gets it again.
            buffer.clear();
            engine.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, (int) position, buffer, c, 0, block);
            peak = juce::jmax (peak, buffer.getMagnitude (0, block));
            position += block;
        } while (position < total);

    // Written beside the output and moved over it only when complete: a failed write (a full
    // disk, a read-only folder) leaves an earlier render as it was.
    const auto dataBytes = (juce::int64) position * 2 * 3;
    const bool written = writeReplacing (output, [&] (const juce::File& temporary)
    {
        auto stream = temporary.createOutputStream();
        if (stream == nullptr)
            return false;
        // The writer takes the stream over only when it is created. On null the stream still
        // belongs to its unique_ptr, which closes it, so the release has to wait until after the
        // test.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();   // the writer owns it now
        const bool ok = writer->writeFromAudioSampleBuffer (out, 0, (int) position) && writer->flush();
        writer.reset();     // writes the header
        // Measured after the writer is gone, when the file is complete. The samples alone take 2
        // channels of 3 bytes a frame, 288768 bytes for 48128 frames, and the header comes on top,
        // hence at least and not equal.
        return ok && temporary.getSize() >= dataBytes;
    });
    if (! written)
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    // Silence has no logarithm, so it is given the floor of -100 dB, which also holds for fainter
    // peaks. A peak of 0.5 prints as about -6.02.
    const float db = peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
    std::cout << "rendered " << number (seconds) << " s to " << output.getFullPathName() << "  peak " << number (db) << " dB\n";
    return 0;
}

// Takes the rig and the folder from the two tokens after i, which the caller has checked, and an
// optional count of bars from the third.
int exportSet (Catalog& catalog, const juce::StringArray& tokens, int i)
{
    NoPorts hub;
    Engine engine (catalog, hub);
    engine.prepareFor (48000.0);
    const auto rigArgument = tokens[i + 1];
    juce::String error;
    if (! loadRigArgument (engine, catalog, rigArgument, error))
    {
        std::cerr << "no rig " << rigArgument << "\n";
        return 1;
    }
    engine.prepareFor (48000.0);

    const int bars = i + 3 < tokens.size() ? tokens[i + 3].getIntValue() : 8;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (tokens[i + 2]);
    const auto result = exporter::toAbleton (engine, catalog, folder, { bars, 48000.0 });
    if (result.ok)
        std::cout << "exported " << result.als.getFullPathName() << "\n";
    else
        std::cout << "failed: " << result.error << "\n";
    // Notes are printed after a failure as well as after a success.
    for (const auto& note : result.notes)
        std::cout << "  note: " << note << "\n";
    // The set is there, but not all that was asked for: a script must not take it for whole.
    if (result.ok && ! result.unwritten.isEmpty())
    {
        std::cerr << "not all of the export was written: " << result.unwritten.joinIntoString (", ") << "\n";
        return 1;
    }
    return result.ok ? 0 : 1;
}
} // namespace

// Looks for the exact token at any place in the list. A lone --rescan is no mode, so
// runCommandLine returns before it scans.
bool isCommandLineRun (const juce::StringArray& tokens)
{
    return tokens.contains ("--list") || tokens.contains ("--render") || tokens.contains ("--export");
}

// Leaves out argv[0], the program's own name. Positions matter here, since the modes find their
// arguments by counting from their own token.
juce::StringArray commandLineTokens (int argc, const char* const* argv)
{
    // One token per argument, as the shell gave them (a quoted one unquoted): an empty
    // argument keeps its place.
    juce::StringArray tokens;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        tokens.add (arg.isQuotedString() ? arg.unquoted() : arg);
    }
    return tokens;
}

// A list does not end the run, so it can be combined with an export or a render. When both of
// those are complete, the export runs and the render does not.
int runCommandLine (const juce::StringArray& tokens)
{
    if (! isCommandLineRun (tokens))
        return 0;

    // Declared first and so destroyed last: it is in place for as long as the catalog and the
    // engines exist.
    const SignalsRemoveWrites signals;
    Catalog catalog;
    // A rescan is done on request; without one, the catalog is scanned only when it holds no
    // products yet.
    if (tokens.contains ("--rescan"))
        catalog.scan (true);
    else if (catalog.products().empty())
        catalog.scan (false);

    if (tokens.contains ("--list"))
    {
        const auto products = catalog.products();
        for (const auto& p : products)
            std::cout << p.name << "  |  " << p.kind << "  |  " << p.format << "  |  in " << p.ins << " out " << p.outs << "\n";
        std::cout << products.size() << " VESK products\n";
    }

    const int exportAt = tokens.indexOf ("--export");
    const int renderAt = tokens.indexOf ("--render");
    if (exportAt >= 0 && exportAt + 2 < tokens.size())
        return exportSet (catalog, tokens, exportAt);
    if (renderAt >= 0 && renderAt + 3 < tokens.size())
        return render (catalog, tokens, renderAt);
    return 0;
}
} // namespace vesk::zanjara
