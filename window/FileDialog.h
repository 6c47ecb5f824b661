#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace vesk::zanjara
{
/** A file dialog of the window: the system's own where there is one, else JUCE's. JUCE's builds
    the chosen file from the typed text with getChildFile, which reads a leading "~" as a home
    folder (and the file then leaves the folder shown, "/~NAME" for a name "~NAME"). Here a name
    without a separator, a leading "~" or not, is always a name in the folder the dialog shows; a
    path typed with a separator stays the user's choice, as JUCE takes it. */
class FileDialog
{
public:
    FileDialog (const juce::String& title, const juce::File& start, const juce::String& wildcard);
    ~FileDialog();

    /** Shows the dialog with JUCE's FileBrowserComponent flags; `chosen` gets the chosen file,
        or no file when the dialog was cancelled. */
    void launch (int flags, std::function<void (const juce::File&)> chosen);

    /** The file the dialog's own browser means by a typed text, in its folder `root`. */
    static juce::File fileFor (const juce::File& root, const juce::String& typed);

private:
    class NameInFolder;

    juce::FileChooser chooser;
    std::unique_ptr<NameInFolder> nameInFolder;   // destroyed first: it reaches into the dialog

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDialog)
};
} // namespace vesk::zanjara
