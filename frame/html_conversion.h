// HTML test and conversion before a TextHtml source is read, and the ^Z purge.
#pragma once

namespace kv {

struct App;

enum class HtmlOutcome { Read, Restart };

// Runs the HTML test on SourceFile and, when it is HTML and the user agrees, the
// converter; SourceFile may become the converted file. Restart: back to the inner loop.
HtmlOutcome HtmlTestAndConvert(App& app);
// Asks and replaces ^Z bytes before the last three bytes by blanks, in place.
void PurgeCtrlZ(App& app);

}  // namespace kv
