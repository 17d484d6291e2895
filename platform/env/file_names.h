// File names as the suite writes them: one rule for a name that stays in
// the current folder, and one way of putting a name into a folder. Both
// work on the text alone; the file is found without regard to case when it
// is opened (Env::resolve).
#pragma once

#include <string>
#include <string_view>

namespace pos {

// True when `name` names one entry of the current folder: it is not empty,
// not "." or "..", and holds no folder separator ("/", or "\", which the
// suite's names use as well) and no NUL byte. Blanks are ordinary
// characters.
bool plainName(std::string_view name);

// `name` inside `folder`: one "/" between them, none added after a folder
// that already ends in "/" or "\"; an empty folder is the current one and
// gives `name` alone.
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace pos
