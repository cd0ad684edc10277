// What must hold after every event, whatever the user did: the dialog's
// state, what the screen shows of it, and the settings file on disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rt/internal/headless.h"
#include "robustness/monkey_observation.h"

namespace monkey {

// The state a saved settings file holds, in file order: 18 appearance
// entries, the wallpaper entry and the two dialog colours.
using SavedSettings = std::vector<int16_t>;

// The dialog's state while it waits for input with no message box up.
// Returns one line per broken rule.
std::vector<std::string> checkDialog(const Observation& o);

// What the screen shows, when nothing covers the dialog: the swatch marks,
// the title bar and the desktop in the colours the table holds.
std::vector<std::string> checkScreen(const Observation& o, const rt::HeadlessSession& s);

// The settings a file holds, or nothing if it is not 21 well-formed lines
// as the program writes them.
std::optional<SavedSettings> parseSettingsFile(const std::string& bytes);

// The live state in file order.
SavedSettings liveSettings(const Observation& o);

// Rules for the directory after an event changed it: only a save that
// ended the program may change it, and it leaves one well-formed settings
// file holding the state that was live before the event.
std::vector<std::string> checkDirectoryChange(const DirectoryContents& after, const rt::HeadlessSession& s,
                                              const Observation& before);

// The settings file in a directory, if there is one.
const std::string* settingsFileIn(const DirectoryContents& files);

}  // namespace monkey
