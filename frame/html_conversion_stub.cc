// Placeholder until the HTML conversion lands: TextHtml sources are read as text.
#include "frame/app.h"
#include "frame/html_conversion.h"

namespace kv {

HtmlOutcome HtmlTestAndConvert(App& app) {
  app.s.HtmlPending = false;
  return HtmlOutcome::Read;
}

void PurgeCtrlZ(App& app) { app.s.PurgeCtrlZ = 0; }

}  // namespace kv
