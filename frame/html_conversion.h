// HTML test and conversion before a TextHtml source is read, and the ^Z purge.
#pragma once

#include <string>

namespace kv {

struct App;

enum class HtmlOutcome { Read, Restart };

// Runs the HTML test on SourceFile and, when it is HTML and the user agrees, the
// converter; SourceFile may become the converted file. Restart: back to the inner loop.
HtmlOutcome HtmlTestAndConvert(App& app);
// After the converted text was read: the one in the temporary folder (where it goes
// when the page's own folder cannot be written) is removed.
void DropTemporaryConversion(App& app, const std::string& read);
// Asks and replaces ^Z bytes before the last three bytes by blanks, in place.
void PurgeCtrlZ(App& app);

}  // namespace kv
