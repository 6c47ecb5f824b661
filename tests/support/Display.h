#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>
#include <cstdlib>

namespace vesk::test
{
/** True when windows can be opened here. A test binary is not a JUCE application, so JUCE leaves
    Xlib's default error handler in place, which ends the process on the harmless errors a
    display without a window manager gives (atoms that no manager has made); an ignoring handler
    is installed first, as JUCE does for an application. */
inline bool windowsCanOpen()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            {
                set ([] (void*, void*) { return 0; });
                return true;
            }
        return false;
    }();

    return installed && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
} // namespace vesk::test
