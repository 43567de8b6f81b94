/*
 * Checks how the built bundle identifies itself, from two sides. The first test reads the
 * factory's own records from the bundle, the second loads the plug-in and looks at the description
 * a JUCE host gets. Hosts find a saved plug-in by its class ID, so a change to the IDs expected
 * here would cut existing projects off from it.
 */
#include "IntegrationSupport.h"

#include "FactoryInfo.h"

namespace
{
    // "Qvrl" and "Ksvk" as the bytes that end both class IDs.
    juce::String codeBytes (const char* code)
    {
        // A group size of 0 leaves out the spaces between bytes: "Qvrl" gives 5176726C and "Ksvk"
        // gives 4B73766B.
        return juce::String::toHexString (code, 4, 0).toUpperCase();
    }
}

TEST (Identity, FactoryNamesTheVendorAndBothClasses)
{
    juce::String error;
    const auto factory = readFactoryInfo (builtBundle(), error);
    ASSERT_TRUE (factory.has_value()) << error;

    EXPECT_EQ (factory->vendor, "Quorvel");
    EXPECT_EQ (factory->flags, 16) << "Unicode strings, JUCE's default factory flags";
    // Stops here on another count, since the code below indexes both classes.
    ASSERT_EQ (factory->classes.size(), 2u);

    struct Expected
    {
        const char* category;
        const char* classId;
    };
    // Rows are compared by index, so the order in which the factory lists its classes is part of
    // the check.
    const Expected expected[] = { { "Audio Module Class", "ABCDEF019182FAEB5176726C4B73766B" },
                                  { "Component Controller Class", "ABCDEF011234ABCD5176726C4B73766B" } };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& c = factory->classes[i];
        SCOPED_TRACE (c.category.toStdString());
        EXPECT_EQ (c.category, expected[i].category);
        EXPECT_EQ (c.classId, expected[i].classId);
        EXPECT_EQ (c.name, "Kestrine Vesk");
        EXPECT_EQ (c.subCategories, juce::StringArray { "Fx" });
        EXPECT_EQ (c.vendor, "Quorvel");
        EXPECT_EQ (c.version, "1.0.0");
        // The SDK that Debian's JUCE 7.0.5 bundles; the version is reported, never faked.
        EXPECT_EQ (c.sdkVersion, "VST 3.7.2");
        EXPECT_EQ (c.cardinality, 0x7FFFFFFF) << "many instances";
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_TRUE (c.classId.endsWith (codeBytes ("Qvrl") + codeBytes ("Ksvk")));
    }

    // The two IDs differ only in their second 32-bit word.
    const auto& component = factory->classes[0].classId;
    const auto& controller = factory->classes[1].classId;
    // Eight hex digits make one 32-bit word: ABCDEF01 is shared, 9182FAEB stands against 1234ABCD,
    // and the last sixteen digits agree again.
    EXPECT_EQ (component.substring (0, 8), controller.substring (0, 8));
    EXPECT_NE (component.substring (8, 16), controller.substring (8, 16));
    EXPECT_EQ (component.substring (16), controller.substring (16));
}

TEST (Identity, JuceHostListsThePlugInUnderItsName)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& description = plugin->getDescription();
    EXPECT_EQ (description.name, "Kestrine Vesk");
    EXPECT_EQ (description.manufacturerName, "Quorvel");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getInstance().getName(), "Kestrine Vesk");
}
