#pragma once

#include "Canvas.h"

// The surfaces of the panel and the transformer, as functions of design position.
namespace materials
{
Material blackAnodisedPlate();
Material hammeredChassis();
Material wornSteel();
Material brushedCopper();
Material copperWinding (float turnPitch);
Material laminatedCore (float sheetPitch);
Material creamBobbin();
} // namespace materials
