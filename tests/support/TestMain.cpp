#include "host/WindowManagerAtoms.h"
#include <gtest/gtest.h>
#include <clocale>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// JUCE set up once for the whole test binary, on the thread that runs the tests.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vesk::fit::defineWindowManagerAtoms();
    std::setlocale (LC_CTYPE, "C.UTF-8");   // as the program runs: accented letters upper-case
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
