#pragma once

// The per-user skin choice; until the settings file is read, every editor opens in the
// Vintage skin.
inline bool loadVintageSkinSetting() { return true; }
