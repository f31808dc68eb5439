// Feeds arbitrary bytes to the feel store's reader. The toolkit's parser must never get to an
// assertion of its own (each one is a crash here), and a file that reads whole must write back to
// a text that reads whole again, with the same values for every glove.
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/string.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pointer/feel_store.h"

namespace {

void Crash(const wxString& file, int line, const wxString&, const wxString& condition,
           const wxString& message) {
  std::fprintf(stderr, "%s:%d: \"%s\" failed: %s\n", file.utf8_str().data(), line,
               condition.utf8_str().data(), message.utf8_str().data());
  __builtin_trap();
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameFeel(const Feel& a, const Feel& b) {
  if (a.way != b.way) return false;
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    if (!Same(FeelValueOf(a, value), FeelValueOf(b, value))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  wxSetAssertHandler(Crash);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FeelStore store;
  store.LoadBytes(std::vector<std::uint8_t>(data, data + size));
  if (store.damaged()) {
    if (!store.Ids().empty() || store.readError().empty()) __builtin_trap();
    return 0;
  }
  const std::vector<std::int32_t> ids = store.Ids();
  std::string problem;
  for (std::int32_t id : ids) store.FeelOf(id, &problem);
  // A change to one glove, as a writer makes it, keeps the others.
  Feel fitted;
  fitted.way = Feel::Way::kFitted;
  store.Set(ids.empty() ? 1 : ids.front(), fitted);
  const std::string text = store.Text();
  FeelStore again;
  again.LoadBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  if (again.damaged() || again.Ids() != store.Ids()) __builtin_trap();
  for (std::int32_t id : store.Ids())
    if (!SameFeel(again.StoredFeelOf(id), store.StoredFeelOf(id))) __builtin_trap();
  return 0;
}
