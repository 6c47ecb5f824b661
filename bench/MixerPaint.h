#pragma once

/** THE MIXER's figures of the paint benchmark: a 64-field rig playing, each phase that long. */
void mixerFigures (double seconds);
