#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The per-user settings file that remembers the chosen skin across editors, instances and
// host runs. It holds one key, "vintageSkin"; a missing file or key means the Vintage skin.
juce::PropertiesFile::Options makeSettingsOptions();

// Where the settings live: the folder "Quorvel" of the user's application-data folder on every
// platform. No file (and so nothing saved) when the platform has no such folder.
juce::File getSettingsFile();

// Reads the stored choice; never writes.
bool loadVintageSkinSetting();

// Stores the choice at once, keeping any other keys in the file. A failed write is ignored:
// the next editor then opens with whatever the file holds.
void saveVintageSkinSetting (bool vintage);
