#pragma once

#include "PopupClick.h"

#include <functional>

namespace vesk::zanjara::ui
{
/** A button or slider whose popup click calls onLearn instead of operating the control. */
template <typename T>
class Learnable : public T
{
public:
    using T::T;

    std::function<void()> onLearn;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (isPopupClick (e))
        {
            if (onLearn)
                onLearn();
            return;
        }
        T::mouseDown (e);
    }

    // The rest of a popup click is swallowed, so it never moves a slider or clicks a button.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            T::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            T::mouseUp (e);
    }
};
} // namespace vesk::zanjara::ui
