#include "FileDialog.h"
#include "engine/Rig.h"

namespace vesk::zanjara
{
namespace
{
template <typename Type>
Type* findInside (juce::Component& parent, const std::function<bool (Type&)>& fits = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (! fits || fits (*found)))
            return found;
        if (auto* deeper = findInside<Type> (*child, fits))
            return deeper;
    }
    return nullptr;
}

bool isNameWithTilde (const juce::String& typed)
{
    return typed.startsWithChar ('~') && ! typed.containsChar (juce::File::getSeparatorChar());
}
} // namespace

/** Attached to JUCE's own dialog: its OK button takes a name with a leading "~" as a name in the
    folder shown, and is enabled by what that file is. */
class FileDialog::NameInFolder : private juce::FileBrowserListener,
                                 private juce::AsyncUpdater
{
public:
    NameInFolder (juce::Component& dialog, int browserFlags) : flags (browserFlags)
    {
        browser = findInside<juce::FileBrowserComponent> (dialog);
        if (browser == nullptr)
            return;
        // The name box is the browser's own text editor (the folder box is a combo box).
        for (auto* child : browser->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                nameBox = editor;
        const auto verb = browser->getActionVerb();
        okButton = findInside<juce::Button> (dialog, [&verb] (juce::Button& b) { return b.getButtonText() == verb; });
        if (nameBox == nullptr || okButton == nullptr)
            return;

        browser->addListener (this);
        juceOk = okButton->onClick;
        okButton->onClick = [this] { ok(); };
    }

    ~NameInFolder() override
    {
        cancelPendingUpdate();
        if (browser != nullptr)
            browser->removeListener (this);
        if (okButton != nullptr && juceOk)
            okButton->onClick = juceOk;
    }

private:
    bool attached() const { return browser != nullptr && nameBox != nullptr && okButton != nullptr; }

    void ok()
    {
        // As a whole path the name reaches JUCE's check for an existing file and its result as it is.
        if (attached() && isNameWithTilde (nameBox->getText()))
            nameBox->setText (fileFor (browser->getRoot(), nameBox->getText()).getFullPathName(), false);
        if (juceOk)
            juceOk();
    }

    // The dialog hears the browser after this listener and sets its OK button from JUCE's reading
    // of the name, so the button is set again once that is done.
    void selectionChanged() override { triggerAsyncUpdate(); }
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override { triggerAsyncUpdate(); }
    void browserRootChanged (const juce::File&) override { triggerAsyncUpdate(); }

    void handleAsyncUpdate() override
    {
        if (! attached() || ! isNameWithTilde (nameBox->getText()))
            return;
        const auto file = fileFor (browser->getRoot(), nameBox->getText());
        okButton->setEnabled (((flags & juce::FileBrowserComponent::canSelectDirectories) != 0 || ! file.isDirectory())
                              && (browser->isSaveMode() || file.exists()));
    }

    const int flags;
    juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    juce::Component::SafePointer<juce::TextEditor> nameBox;
    juce::Component::SafePointer<juce::Button> okButton;
    std::function<void()> juceOk;
};

FileDialog::FileDialog (const juce::String& title, const juce::File& start, const juce::String& wildcard)
    : chooser (title, start, wildcard)
{
}

FileDialog::~FileDialog() = default;

void FileDialog::launch (int flags, std::function<void (const juce::File&)> chosen)
{
    nameInFolder.reset();
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& c)
    {
        if (chosen)
            chosen (c.getResult());
    });
    // JUCE's own dialog is modal by now; a dialog of the system's leaves no component here.
    if (auto* dialog = juce::Component::getCurrentlyModalComponent())
        nameInFolder = std::make_unique<NameInFolder> (*dialog, flags);
}

juce::File FileDialog::fileFor (const juce::File& root, const juce::String& typed)
{
    return isNameWithTilde (typed) ? rig::fileIn (root, typed) : root.getChildFile (typed);
}
} // namespace vesk::zanjara
