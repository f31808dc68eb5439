// The toolkit's config object behind a FeelStore, for the files that read and write its groups.
//
// Threading: as FeelStore.
#pragma once

#include <wx/fileconf.h>

#include <memory>

#include "pointer/feel_store.h"
#include "pointer/whole_ini.h"

struct FeelStore::Config {
  std::unique_ptr<wxFileConfig> ini = EmptyIni();
  wxFileConfig& file() { return *ini; }
};
