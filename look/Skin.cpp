/*
 * Holds the one skin setting shared by the whole process and the two fixed palettes it selects
 * between. currentSkin() returns a reference, so assigning to it changes what later
 * currentPalette() calls give, but nothing repaints by itself.
 */
#include "Skin.h"

namespace vesk::zanjara
{
Skin& currentSkin()
{
    static Skin skin = ZANJARA;
    return skin;
}

const Palette& getPalette (Skin skin)
{
    using C = juce::Colour;
    static const Palette veskPalette { C (0xff1a1917), C (0xff1f1e1b), C (0xff35342f), C (0xff131211),
                                       C (0xff242320), C (0xff504f49), C (0xff2e2d29), C (0xff77756b),
                                       C (0xffe4e2da), C (0xff9fb8bf), C (0xffd2b77a), C (0xffc9a35a),
                                       false };
    static const Palette spacePalette { C (0xff0b100f), C (0xff111816), C (0xff27332f), C (0xff060a09),
                                        C (0xff17201d), C (0xff3f4f49), C (0xff202b28), C (0xff76877f),
                                        C (0xffdfe5e0), C (0xff4fb39a), C (0xffd9b86a), C (0xffc46f4c),
                                        true };
    // Both palettes are static, so a returned reference stays valid after a skin change, though it
    // still names the old skin's colours.
    return skin == ZANJARA ? spacePalette : veskPalette;
}
} // namespace vesk::zanjara
