/*
 * Builds the constants of one transformer, chosen by index, as a new value. Each builder starts
 * from a complete profile and overwrites fields: two start from the struct's defaults, while entry
 * 4 starts from the finished entry 3. A field that a builder leaves out therefore keeps its
 * starting value, and changing entry 3 can change entry 4 too.
 */
#include "engine/TransformerProfile.h"

namespace
{
void setCoreGeometry (TransformerProfile& p, float length6)
{
    const float geometry[7] { 0.048f, 0.076f, 0.058f, 1.2e-4f, 1.2e-4f, 1.2e-4f, length6 };
    for (int i = 0; i < 7; ++i)
        p.coreGeometry[i] = geometry[i];
}

// Taking the array by reference fixes its length at three, so an array of another size does not
// compile.
void setTriple (float (&dest)[3], float v0, float v1, float v2)
{
    dest[0] = v0;
    dest[1] = v1;
    dest[2] = v2;
}

TransformerProfile makeJensen()
{
    // Not the same as a default-constructed profile: k is 100 instead of 50, and both losses are
    // above zero, which turns on the engine's loss path.
    TransformerProfile p;
    p.name = "Jensen JT-115K-E";
    setCoreGeometry (p, 0.0f);
    p.turnsPrimary = 1;
    p.turnsSecondary = 10;
    p.primaryResistance = 19.7f;
    p.secondaryResistance = 2465.0f;
    setTriple (p.auxCapacitance, 2.05e-10f, 1e-11f, 4.75e-10f);
    p.magnetisingInductance = 10.0f;
    p.leakageInductance = 0.005f;
    p.sourceResistance = 150.0f;
    p.loadImpedance = 150000.0f;
    p.seriesResistance = 0.0f;
    p.isInputType = true;
    p.ms = 550000.0f;
    p.a = 30.0f;
    p.alpha = 1e-4f;
    p.k = 100.0f;
    p.c = 0.85f;
    p.eddyLoss = 0.00144f;
    p.excessLoss = 0.02f;
    p.loadResistance = 150000.0f;
    p.inductanceFactor = 50.0f;
    p.filterInductance = 0.005f;
    setTriple (p.windingCapacitance, 5e-11f, 1e-11f, 0.0f);
    p.zobelResistance = 4700.0f;
    p.zobelCapacitance = 2.2e-10f;
    return p;
}

TransformerProfile makeNeve()
{
    // seriesResistance is not set here and stays 0, so the coupling resistance is the 200 ohm
    // source alone.
    TransformerProfile p;
    p.name = "Neve LI1166 Output";
    setCoreGeometry (p, 1e-4f);
    p.turnsPrimary = 10;
    p.turnsSecondary = 17;
    p.primaryResistance = 12.0f;
    p.secondaryResistance = 40.0f;
    setTriple (p.auxCapacitance, 3e-11f, 6e-12f, 3e-11f);
    p.magnetisingInductance = 8.0f;
    p.leakageInductance = 0.001f;
    p.sourceResistance = 200.0f;
    p.loadImpedance = 600.0f;
    p.isInputType = false;
    p.ms = 750000.0f;
    p.a = 80.0f;
    p.alpha = 1e-4f;
    p.k = 500.0f;
    p.c = 0.7f;
    p.eddyLoss = 0.00408f;
    p.excessLoss = 0.06f;
    p.loadResistance = 600.0f;
    p.inductanceFactor = 2000.0f;
    p.filterInductance = 0.001f;
    setTriple (p.windingCapacitance, 6e-12f, 3e-11f, 0.0f);
    p.zobelResistance = 0.0f;
    p.zobelCapacitance = 0.0f;
    return p;
}

// The same windings as the Neve entry around a nanocrystalline core.
TransformerProfile makeFinemet()
{
    TransformerProfile p = makeNeve();
    p.name = "FINEMET FT-3M";
    p.ms = 979000.0f;
    p.a = 5.0f;
    p.alpha = 1e-6f;
    p.k = 2.5f;
    p.c = 0.92f;
    p.eddyLoss = 2.25e-5f;
    p.excessLoss = 0.005f;
    // Undoes the 1e-4 copied from entry 3.
    p.coreGeometry[6] = 0.0f;
    p.magnetisingInductance = 80.0f;
    p.inductanceFactor = 4000.0f;
    return p;
}
} // namespace

TransformerProfile makeTransformerProfile (int index)
{
    switch (index)
    {
        case 3: return makeNeve();
        case 4: return makeFinemet();
        default: return makeJensen();
    }
}
