/*
 * Decodes first and escapes afterwards, so byte 0x80 shows as the euro sign while the undefined
 * 0x81 shows as \x81.
 */
#include "glove/shown_label.h"

#include "glove/label_text.h"

wxString ShownLabel(const std::string& bytes) {
  const wxString text = LabelText(bytes);
  wxString shown;
  for (wxUniChar c : text) {
    const wxUniChar::value_type v = c.GetValue();
    if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0))
      shown += wxString::Format("\\x%02X", static_cast<unsigned>(v));
    else
      shown += c;
  }
  return shown;
}
