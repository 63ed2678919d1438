#pragma once

// The toolkit's own words (its dialogs, its command-line parser) in Chinese,
// like every other text the operator reads, in both programs.

namespace vaskord {

// Installs Qt's Chinese translation into the running application; false when
// the translation is not installed (the package depends on it).
bool installToolkitChineseTexts();

}  // namespace vaskord
