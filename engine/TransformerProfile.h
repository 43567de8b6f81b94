#pragma once

#include <cstdint>
#include <string>

// The constants of one audio transformer: windings, equivalent circuit, source and load,
// and the Jiles-Atherton constants of its core. Default-constructed it is "Default".
struct TransformerProfile
{
    std::string name { "Default" };
    float coreGeometry[7] { 0.05f, 0.08f, 0.06f, 1.5e-4f, 1.5e-4f, 1.5e-4f, 0.0f };
    std::int32_t turnsPrimary = 1;
    std::int32_t turnsSecondary = 10;
    float primaryResistance = 19.7f;
    float secondaryResistance = 2465.0f;
    float auxCapacitance[3] { 2.05e-10f, 1e-11f, 4.75e-10f };
    float magnetisingInductance = 10.0f;
    float leakageInductance = 0.005f;
    float sourceResistance = 150.0f;
    float loadImpedance = 150000.0f;
    float seriesResistance = 0.0f;
    bool isInputType = true;
    float ms = 550000.0f;
    float a = 30.0f;
    float alpha = 1e-4f;
    float k = 50.0f;
    float c = 0.85f;
    float eddyLoss = 0.0f;
    float excessLoss = 0.0f;
    float loadResistance = 150000.0f;
    float inductanceFactor = 10.0f;
    float filterInductance = 0.005f;
    float windingCapacitance[3] { 5e-11f, 1e-11f, 0.0f };
    float zobelResistance = 0.0f;
    float zobelCapacitance = 0.0f;
};

// Table entries 0, 3 and 4 are the Character modes' transformers; any other index gives entry 0.
TransformerProfile makeTransformerProfile (int index);
