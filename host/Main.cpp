/*
 * Runs a GUI application whose start and shutdown do nothing: the message loop turns until the
 * system asks it to quit, and a second instance is refused.
 */
#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara
{
class Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VESK HOST"; }
    const juce::String getApplicationVersion() override { return "0.4.1"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
};
} // namespace vesk::zanjara

START_JUCE_APPLICATION (vesk::zanjara::Application)
