#pragma once
// The program's look: the Fusion style with its standard palette adjusted, every coloured entry
// turned by hue_degrees on the colour wheel and its saturation and brightness raised or lowered
// by the given percentages (0 keeps them). Grey entries have no hue and keep it.
void ApplySkin(int hue_degrees, int saturation_percent, int brightness_percent);
