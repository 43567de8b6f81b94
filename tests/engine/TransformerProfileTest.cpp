/*
 * Pins the transformer profile table to a second copy of its values written out here. A
 * field-by-field comparison serves all the tests: the default-constructed profile, the three table
 * entries, the fallback for indices without an entry, and copy assignment. Values are compared
 * exactly, so a change to a number in the table has to be made here too.
 */
#include "engine/TransformerProfile.h"

#include <gtest/gtest.h>

namespace
{
// Compares field by field so that a failure names the field, and the trace adds the profile. A
// field added to the profile has to be added here as well, or the tests will not notice a wrong
// value in it.
void expectSameProfile (const TransformerProfile& actual, const TransformerProfile& expected)
{
    SCOPED_TRACE (expected.name);
    EXPECT_EQ (actual.name, expected.name);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (actual.coreGeometry[i], expected.coreGeometry[i]) << "coreGeometry " << i;
    EXPECT_EQ (actual.turnsPrimary, expected.turnsPrimary);
    EXPECT_EQ (actual.turnsSecondary, expected.turnsSecondary);
    EXPECT_EQ (actual.primaryResistance, expected.primaryResistance);
    EXPECT_EQ (actual.secondaryResistance, expected.secondaryResistance);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (actual.auxCapacitance[i], expected.auxCapacitance[i]) << "auxCapacitance " << i;
        EXPECT_EQ (actual.windingCapacitance[i], expected.windingCapacitance[i]) << "windingCapacitance " << i;
    }
    EXPECT_EQ (actual.magnetisingInductance, expected.magnetisingInductance);
    EXPECT_EQ (actual.leakageInductance, expected.leakageInductance);
    EXPECT_EQ (actual.sourceResistance, expected.sourceResistance);
    EXPECT_EQ (actual.loadImpedance, expected.loadImpedance);
    EXPECT_EQ (actual.seriesResistance, expected.seriesResistance);
    EXPECT_EQ (actual.isInputType, expected.isInputType);
    EXPECT_EQ (actual.ms, expected.ms);
    EXPECT_EQ (actual.a, expected.a);
    EXPECT_EQ (actual.alpha, expected.alpha);
    EXPECT_EQ (actual.k, expected.k);
    EXPECT_EQ (actual.c, expected.c);
    EXPECT_EQ (actual.eddyLoss, expected.eddyLoss);
    EXPECT_EQ (actual.excessLoss, expected.excessLoss);
    EXPECT_EQ (actual.loadResistance, expected.loadResistance);
    EXPECT_EQ (actual.inductanceFactor, expected.inductanceFactor);
    EXPECT_EQ (actual.filterInductance, expected.filterInductance);
    EXPECT_EQ (actual.zobelResistance, expected.zobelResistance);
    EXPECT_EQ (actual.zobelCapacitance, expected.zobelCapacitance);
}

// The table, column by column, in field order.
const TransformerProfile defaultColumn {
    "Default", { 0.05f, 0.08f, 0.06f, 1.5e-4f, 1.5e-4f, 1.5e-4f, 0.0f }, 1, 10, 19.7f, 2465.0f,
    { 2.05e-10f, 1e-11f, 4.75e-10f }, 10.0f, 0.005f, 150.0f, 150000.0f, 0.0f, true,
    550000.0f, 30.0f, 1e-4f, 50.0f, 0.85f, 0.0f, 0.0f, 150000.0f, 10.0f, 0.005f,
    { 5e-11f, 1e-11f, 0.0f }, 0.0f, 0.0f
};

// Close to the default column, but k is 100 instead of 50, inductanceFactor is 50 instead of 10,
// and it has loss coefficients and a Zobel network. Mixing up the two entries fails on those
// fields.
const TransformerProfile jensenColumn {
    "Jensen JT-115K-E", { 0.048f, 0.076f, 0.058f, 1.2e-4f, 1.2e-4f, 1.2e-4f, 0.0f }, 1, 10, 19.7f, 2465.0f,
    { 2.05e-10f, 1e-11f, 4.75e-10f }, 10.0f, 0.005f, 150.0f, 150000.0f, 0.0f, true,
    550000.0f, 30.0f, 1e-4f, 100.0f, 0.85f, 0.00144f, 0.02f, 150000.0f, 50.0f, 0.005f,
    { 5e-11f, 1e-11f, 0.0f }, 4700.0f, 2.2e-10f
};

// The initialisers go by position. auxCapacitance and windingCapacitance hold similar numbers in a
// different order here, so swapping the two groups would be noticed.
const TransformerProfile neveColumn {
    "Neve LI1166 Output", { 0.048f, 0.076f, 0.058f, 1.2e-4f, 1.2e-4f, 1.2e-4f, 1e-4f }, 10, 17, 12.0f, 40.0f,
    { 3e-11f, 6e-12f, 3e-11f }, 8.0f, 0.001f, 200.0f, 600.0f, 0.0f, false,
    750000.0f, 80.0f, 1e-4f, 500.0f, 0.7f, 0.00408f, 0.06f, 600.0f, 2000.0f, 0.001f,
    { 6e-12f, 3e-11f, 0.0f }, 0.0f, 0.0f
};

// Has the same windings, resistances and capacitances as the column above; the core values such as
// a, k, c and the loss coefficients tell them apart.
const TransformerProfile finemetColumn {
    "FINEMET FT-3M", { 0.048f, 0.076f, 0.058f, 1.2e-4f, 1.2e-4f, 1.2e-4f, 0.0f }, 10, 17, 12.0f, 40.0f,
    { 3e-11f, 6e-12f, 3e-11f }, 80.0f, 0.001f, 200.0f, 600.0f, 0.0f, false,
    979000.0f, 5.0f, 1e-6f, 2.5f, 0.92f, 2.25e-5f, 0.005f, 600.0f, 4000.0f, 0.001f,
    { 6e-12f, 3e-11f, 0.0f }, 0.0f, 0.0f
};
} // namespace

TEST (TransformerProfile, DefaultConstructedIsTheDefaultColumn)
{
    expectSameProfile (TransformerProfile(), defaultColumn);
}

TEST (TransformerProfile, TableEntriesMatchTheirColumns)
{
    expectSameProfile (makeTransformerProfile (0), jensenColumn);
    expectSameProfile (makeTransformerProfile (3), neveColumn);
    expectSameProfile (makeTransformerProfile (4), finemetColumn);
}

TEST (TransformerProfile, IndicesWithoutAnEntryGiveTheFirstEntry)
{
    // 1 and 2 are gaps between existing entries, -1 and 5 lie just outside the table, and the
    // thousands lie far outside.
    for (int index : { -1, 1, 2, 5, -1000, 1000 })
        expectSameProfile (makeTransformerProfile (index), jensenColumn);
}

TEST (TransformerProfile, CopyAssignmentCopiesEveryFieldAndSurvivesSelfAssignment)
{
    TransformerProfile slot;
    // Assigning over a default-built profile exposes a field the operator leaves out wherever the
    // two columns differ, for example ms at 550000 against 979000.
    slot = makeTransformerProfile (4);
    expectSameProfile (slot, finemetColumn);

    // Through the reference both sides are the same object, so an operator that released or
    // cleared its target before copying would lose the name or the values.
    auto& alias = slot;
    slot = alias;
    expectSameProfile (slot, finemetColumn);
}
